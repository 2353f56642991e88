/*
 * Decides whether a point touches an annotation. annotationHitTest() picks the overload of hits()
 * for the annotation's kind; strokes are judged by the distance to their segments, text and closed
 * shapes by boxes, stamps by a circle. The sizes match those used for painting, widened by a
 * common slack.
 */
#include "app/controls/annotation/annotation_hit_test.h"

#include "app/controls/annotation/annotation_painter.h"

#include <algorithm>
#include <cmath>

namespace pictarra::app {

namespace {

constexpr double kSlack = 6;

// Half-open on the right and bottom; a box whose sides have crossed contains nothing.
struct Box
{
    double left, top, right, bottom;

    static Box spanning(QPointF a, QPointF b)
    {
        return { std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                 std::max(a.y(), b.y()) };
    }
    // A negative amount shrinks the box and may make its sides cross.
    Box grown(double d) const { return { left - d, top - d, right + d, bottom + d }; }
    bool contains(QPointF p) const
    {
        return left <= p.x() && p.x() < right && top <= p.y() && p.y() < bottom;
    }
};

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

bool hits(const StampAnnotation &a, QPointF p)
{
    // A stamp of size 48 is hit up to 24 + 6 = 30 from its centre.
    return length(p - a.center) <= a.size / 2 + kSlack;
}

bool hits(const TextAnnotation &a, QPointF p)
{
    // Uses the same layout as the painter, so the box follows the text as drawn.
    const QSizeF size = AnnotationPainter::textLayout(a).size();
    const Box box { a.position.x(), a.position.y(), a.position.x() + size.width(),
                    a.position.y() + size.height() };
    return box.grown(kSlack).contains(p);
}

bool hits(const FreehandAnnotation &a, QPointF p)
{
    const double drawn = a.highlighter ? highlighterWidth(a.strokeWidth) : a.strokeWidth;
    const double tolerance = drawn / 2 + kSlack;
    // A single point forms no segment, so the loop below would miss it. A stroke without points is
    // never hit.
    if (a.points.size() == 1)
        return length(p - a.points.front()) <= tolerance;
    for (std::size_t i = 1; i < a.points.size(); ++i) {
        if (distanceToSegment(p, a.points[i - 1], a.points[i]) <= tolerance)
            return true;
    }
    return false;
}

bool hits(const ShapeAnnotation &a, QPointF p)
{
    const double tolerance = a.strokeWidth / 2 + kSlack;
    switch (a.kind) {
    case ShapeKind::line:
    case ShapeKind::arrow:
    case ShapeKind::doubleArrow:
        return distanceToSegment(p, a.start, a.end) <= tolerance;
    case ShapeKind::rectangle:
    case ShapeKind::ellipse:
    case ShapeKind::diamond: {
        // An outline is hit along a band around the bounding box's edges, also at the corners
        // of an ellipse or diamond; a filled shape anywhere in its grown box.
        const Box box = Box::spanning(a.start, a.end);
        if (!box.grown(tolerance).contains(p))
            return false;
        // With a stroke of 4 the tolerance is 8: an unfilled shape is hit up to 8 inside or
        // outside its box's edges. In a box less than 16 wide or high the inner box has crossed
        // sides and contains nothing, so the whole interior counts.
        return a.fill != ShapeFill::none || !box.grown(-tolerance).contains(p);
    }
    }
    return false;
}

} // namespace

bool annotationHitTest(const Annotation &annotation, QPointF point)
{
    return std::visit([&](const auto &a) { return hits(a, point); }, annotation);
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    QPointF nearest = a;
    if (lengthSquared != 0) {
        // `t` is the position of p's projection along the segment, held to its ends. From (0,0) to
        // (10,0), the point (13,4) gives 1.3, limited to 1, and so a distance of 5 to the end.
        const double t = std::clamp(
            ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / lengthSquared, 0.0, 1.0);
        nearest = a + d * t;
    }
    return length(p - nearest);
}

} // namespace pictarra::app
