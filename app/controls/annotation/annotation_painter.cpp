/*
 * Draws annotations in list order, later ones on top. paintAnnotation() picks the paintOne()
 * overload for the annotation's kind and shields the painter's state around it. Strokes, arrows
 * and closed shapes are drawn with round pens, while text and stamps go through a text layout,
 * with a blurred shadow beneath the stamps. The text layout is also used by the hit test, so what
 * is seen and what can be touched agree.
 */
#include "app/controls/annotation/annotation_painter.h"

#include "app/controls/annotation/annotation_blur.h"
#include "app/controls/annotation/annotation_fonts.h"
#include "app/theme/material_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace pictarra::app {

namespace {

constexpr double kHighlighterAlpha = 0.35;
constexpr double kTintAlpha = 0.28;
// In radians, about 24 degrees to either side of the shaft.
constexpr double kHeadHalfAngle = 0.42;
constexpr double kStampShadowAlpha = 0.45;
constexpr double kStampShadowBlur = 0.08; // of the stamp's size

QPen roundPen(const QColor &color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void paintOne(QPainter &painter, const FreehandAnnotation &a)
{
    if (a.points.empty())
        return;
    QPainterPath path(a.points.front());
    for (std::size_t i = 1; i < a.points.size(); ++i)
        path.lineTo(a.points[i]);
    // One path stroked once, so a highlighter crossing itself is not darker where it overlaps.
    const QColor color =
        a.highlighter ? colorWithAlpha(a.color, kHighlighterAlpha) : QColor::fromRgba(a.color);
    const double width = a.highlighter ? highlighterWidth(a.strokeWidth) : a.strokeWidth;
    painter.setPen(roundPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Only the angle of `direction` matters, so it need not have unit length. The two rear corners lie
// `head` away from the tip.
void paintHead(QPainter &painter, QPointF tip, QPointF direction, double head)
{
    const double angle = std::atan2(direction.y(), direction.x());
    const QPolygonF triangle {
        tip,
        tip - head * QPointF(std::cos(angle - kHeadHalfAngle), std::sin(angle - kHeadHalfAngle)),
        tip - head * QPointF(std::cos(angle + kHeadHalfAngle), std::sin(angle + kHeadHalfAngle)),
    };
    painter.drawPolygon(triangle);
}

void paintArrow(QPainter &painter, QPointF from, QPointF to, const QColor &color, double width,
                bool twoHeads)
{
    const QPointF v = to - from;
    const double length = std::hypot(v.x(), v.y());
    // Without a length there is no direction, and the division below would be by zero.
    if (length == 0)
        return;
    // Heads grow with the stroke but shrink on short arrows: a width of 4 gives 22, yet a length
    // of 30 limits it to 15 with one head and to 9 each with two, which leaves room for the shaft.
    const double head = std::min(3 * width + 10, length * (twoHeads ? 0.3 : 0.5));
    const QPointF u = v / length;
    // The shaft ends inside the heads, so its round cap never pokes out of a tip.
    const QPointF shaftStart = twoHeads ? from + u * head * 0.6 : from;
    // The head reaches back about 0.91 of its size along the shaft, so stopping at 0.6 keeps the
    // shaft's end covered by it.
    const QPointF shaftEnd = to - u * head * 0.6;
    painter.setPen(roundPen(color, width));
    painter.drawLine(shaftStart, shaftEnd);
    // An outline would make the head larger than computed.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    paintHead(painter, to, v, head);
    if (twoHeads)
        paintHead(painter, from, -v, head);
}

// Gives an empty path for lines and arrows, which paintOne() draws before it gets here.
QPainterPath outline(ShapeKind kind, const QRectF &box)
{
    QPainterPath path;
    switch (kind) {
    case ShapeKind::rectangle:
        path.addRect(box);
        break;
    case ShapeKind::ellipse:
        path.addEllipse(box);
        break;
    case ShapeKind::diamond:
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.center().x(), box.bottom());
        path.lineTo(box.left(), box.center().y());
        path.closeSubpath();
        break;
    case ShapeKind::line:
    case ShapeKind::arrow:
    case ShapeKind::doubleArrow:
        break;
    }
    return path;
}

void paintOne(QPainter &painter, const ShapeAnnotation &a)
{
    const QColor color = QColor::fromRgba(a.color);
    switch (a.kind) {
    case ShapeKind::line:
        painter.setPen(roundPen(color, a.strokeWidth));
        painter.drawLine(a.start, a.end);
        return;
    case ShapeKind::arrow:
    case ShapeKind::doubleArrow:
        paintArrow(painter, a.start, a.end, color, a.strokeWidth, a.kind == ShapeKind::doubleArrow);
        return;
    case ShapeKind::rectangle:
    case ShapeKind::ellipse:
    case ShapeKind::diamond:
        break;
    }
    // Normalised because a shape may be dragged up or to the left, with its end before its start.
    const QPainterPath path = outline(a.kind, QRectF(a.start, a.end).normalized());
    if (a.fill != ShapeFill::none) {
        // The fill goes first, so the outline drawn afterwards covers its edge at full strength. A
        // tint uses the same colour at an alpha of 71 out of 255.
        painter.fillPath(path,
                         a.fill == ShapeFill::solid ? color : colorWithAlpha(a.color, kTintAlpha));
    }
    painter.setPen(roundPen(color, a.strokeWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void paintOne(QPainter &painter, const TextAnnotation &a)
{
    AnnotationPainter::textLayout(a).draw(painter, a.position, QColor::fromRgba(a.color));
}

// Draws the glyph centred on the stamp's position, over its own blurred shadow.
void paintOne(QPainter &painter, const StampAnnotation &a)
{
    const QString family = stampFontFamily();
    const QString glyph = materialIcon(stampGlyphName(a.kind));
    // Without a font or a glyph the stamp is left out altogether, shadow included.
    if (family.isEmpty() || glyph.isEmpty() || a.size <= 0)
        return;
    const AnnotationTextLayout layout(glyph, family, QFont::Normal, a.size);
    const QSizeF size = layout.size();
    const QPointF topLeft = a.center - QPointF(size.width() / 2, size.height() / 2);
    // For a size of 50 the blur radius is 4 and sigma about 2.8. The callback's black serves only
    // as coverage; the shadow's colour comes from the argument before it. Shadow and glyph use the
    // same layout and corner, so they line up.
    paintBlurred(painter, QRectF(topLeft, size), blurRadiusToSigma(kStampShadowBlur * a.size),
                 colorWithAlpha(0xFF000000, kStampShadowAlpha),
                 [&](QPainter &mask) { layout.draw(mask, topLeft, Qt::black); });
    layout.draw(painter, topLeft, QColor::fromRgba(a.color));
}

} // namespace

// Replaces the colour's own alpha instead of multiplying it: 0.35 gives 89 whatever the colour had
// before. Values outside 0 to 1 are limited to that range.
QColor colorWithAlpha(QRgb color, double alpha)
{
    return QColor::fromRgba(qRgba(qRed(color), qGreen(color), qBlue(color),
                                  int(std::lround(std::clamp(alpha, 0.0, 1.0) * 255))));
}

AnnotationPainter::AnnotationPainter(AnnotationList annotations)
    : m_annotations(std::move(annotations))
{ }

// The canvas size has no influence; callers clip and translate the painter themselves.
void AnnotationPainter::paint(QPainter &painter, QSizeF) const
{
    paintShapesOnly(painter);
}

void AnnotationPainter::paintShapesOnly(QPainter &painter) const
{
    for (const CommittedAnnotation &annotation : m_annotations) {
        // Null entries are skipped.
        if (annotation)
            paintAnnotation(painter, *annotation);
    }
}

// Saving and restoring keeps one annotation's pen, brush and hints from reaching the next one or
// the caller.
void AnnotationPainter::paintAnnotation(QPainter &painter, const Annotation &annotation)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One overload per kind: a kind without one does not compile.
    std::visit([&](const auto &a) { paintOne(painter, a); }, annotation);
    painter.restore();
}

AnnotationTextLayout AnnotationPainter::textLayout(const TextAnnotation &annotation)
{
    return AnnotationTextLayout(annotation.text, annotationTextFamily(), QFont::Bold,
                                annotation.fontSize);
}

} // namespace pictarra::app
