/*
 * Builds a temporary annotation that spans the canvas and hands it to AnnotationPainter, so glyphs
 * and real annotations share one drawing routine.
 */
#include "app/controls/annotation/shape_glyph_painter.h"

#include "app/controls/annotation/annotation_painter.h"

namespace pictarra::app {

namespace {

constexpr double kGlyphStrokeWidth = 1.8;

} // namespace

ShapeGlyphPainter::ShapeGlyphPainter(ShapeKind kind, ShapeFill fill, QRgb color)
    : m_kind(kind)
    , m_fill(fill)
    , m_color(color)
{ }

void ShapeGlyphPainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    // The margin is taken from the width for all four sides. On a 20 × 20 canvas it is 2.4, and a
    // boxed shape runs from (2.4, 4) to (17.6, 16).
    const double m = 0.12 * w;
    ShapeAnnotation shape { m_color, kGlyphStrokeWidth, m_kind, m_fill, {}, {} };
    switch (m_kind) {
    case ShapeKind::rectangle:
    case ShapeKind::ellipse:
    case ShapeKind::diamond:
        // Boxed shapes leave a little more room above and below than at the sides.
        shape.start = QPointF(m, 0.08 * h + m);
        shape.end = QPointF(w - m, h - m - 0.08 * h);
        break;
    case ShapeKind::line:
    case ShapeKind::arrow:
    case ShapeKind::doubleArrow:
        // Rises from bottom left to top right.
        shape.start = QPointF(m, h - m);
        shape.end = QPointF(w - m, m);
        break;
    }
    AnnotationPainter::paintAnnotation(painter, shape);
}

} // namespace pictarra::app
