#pragma once

#include <QPointF>
#include <QRgb>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace pictarra::app {

// Tools of the annotation toolbar. The absence of a tool (std::nullopt where one is held) is the
// move-selection mode in the capture editor and the pointer mode during a recording.
enum class AnnotationTool { pen, highlighter, shape, text, stamp, eraser };
enum class ShapeKind { line, arrow, doubleArrow, rectangle, ellipse, diamond };
enum class ShapeFill { none, solid, tint };
enum class StampKind { check, arrow, cross, heart, star, question };
enum class ToolbarPanel { none, draw, stamp, color };

// The four kinds of marks. Coordinates are logical pixels of the surface they were drawn on;
// colours are 0xAARRGGBB. Each kind carries `color` and `strokeWidth` first (0 for text and
// stamps), then its own fields.
struct ShapeAnnotation
{
    QRgb color = 0;
    double strokeWidth = 0;
    ShapeKind kind = ShapeKind::line;
    ShapeFill fill = ShapeFill::none; // lines and arrows ignore it
    QPointF start; // the tail of an arrow
    QPointF end; // the head of an arrow
};

struct FreehandAnnotation
{
    QRgb color = 0;
    double strokeWidth = 0;
    std::vector<QPointF> points; // drawing order; the first is the press position
    bool highlighter = false;
};

struct TextAnnotation
{
    QRgb color = 0;
    double strokeWidth = 0;
    QPointF position; // top-left corner of the text
    QString text; // one line, trimmed, never empty
    double fontSize = 0; // logical pixels
};

struct StampAnnotation
{
    QRgb color = 0;
    double strokeWidth = 0;
    StampKind kind = StampKind::check;
    QPointF center;
    double size = 0; // glyph size in logical pixels
};

// A closed set: every visit over it is exhaustive. Annotations have no equality; two marks are
// the same only when they are the same committed object.
using Annotation =
    std::variant<ShapeAnnotation, FreehandAnnotation, TextAnnotation, StampAnnotation>;

// A committed annotation never changes again, so undo snapshots share them: a snapshot is a
// shallow copy of the list. Only the annotation a drag is creating is held mutably elsewhere.
using CommittedAnnotation = std::shared_ptr<const Annotation>;
using AnnotationList = std::vector<CommittedAnnotation>;

QRgb annotationColor(const Annotation &annotation);
double annotationStrokeWidth(const Annotation &annotation);

// Display names of the toolbar: "Rectangle", and a fill's suffix such as " (filled)".
QString shapeKindName(ShapeKind kind);
QString shapeFillSuffix(ShapeFill fill);
// Name of the kind's glyph in the rounded Material icon font ("check", "arrow_forward", ...).
QStringView stampGlyphName(StampKind kind);

// Sizes derived from the chosen line width w.
inline double highlighterWidth(double w)
{
    return 4 * w;
}
inline double textFontSizeFor(double w)
{
    return 2 * w + 14;
}
inline double stampSizeFor(double w)
{
    return 4 * w + 20;
}

// A copy of `annotation` with every point passed through `map` and every stroke width, font size
// and stamp size multiplied by `scale`; the original is left as it is. Used to place annotations
// on the selection's layer and in the final picture.
using PointMap = std::function<QPointF(const QPointF &)>;
Annotation remapAnnotation(const Annotation &annotation, const PointMap &map, double scale);

} // namespace pictarra::app
