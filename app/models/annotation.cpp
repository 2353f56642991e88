/*
 * Names shapes, fills and stamps for display, and reads or remaps a mark of whichever kind. The
 * variant is opened with std::visit: the color and width readers rely on every alternative having
 * those members, while remapping has one branch per alternative. No state is kept and no input is
 * changed.
 */
#include "app/models/annotation.h"

namespace pictarra::app {

namespace {

// Joins several lambdas into one visitor, so that the alternative's type picks the branch. A new
// kind of annotation without its own branch would fail to compile.
template<class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template<class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

QRgb annotationColor(const Annotation &annotation)
{
    return std::visit([](const auto &a) { return a.color; }, annotation);
}

double annotationStrokeWidth(const Annotation &annotation)
{
    return std::visit([](const auto &a) { return a.strokeWidth; }, annotation);
}

QString shapeKindName(ShapeKind kind)
{
    switch (kind) {
    case ShapeKind::line:
        return QStringLiteral("Line");
    case ShapeKind::arrow:
        return QStringLiteral("Arrow");
    case ShapeKind::doubleArrow:
        return QStringLiteral("Double arrow");
    case ShapeKind::rectangle:
        return QStringLiteral("Rectangle");
    case ShapeKind::ellipse:
        return QStringLiteral("Ellipse");
    case ShapeKind::diamond:
        return QStringLiteral("Diamond");
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // about a kind left out.
    return {};
}

QString shapeFillSuffix(ShapeFill fill)
{
    switch (fill) {
    case ShapeFill::none:
        return {};
    case ShapeFill::solid:
        return QStringLiteral(" (filled)");
    case ShapeFill::tint:
        return QStringLiteral(" (highlight)");
    }
    return {};
}

// The views point at string literals, so they stay valid for the whole run.
QStringView stampGlyphName(StampKind kind)
{
    switch (kind) {
    case StampKind::check:
        return u"check";
    case StampKind::arrow:
        return u"arrow_forward";
    case StampKind::cross:
        return u"close";
    case StampKind::heart:
        return u"favorite";
    case StampKind::star:
        return u"star";
    case StampKind::question:
        return u"question_mark";
    }
    return {};
}

// `map` moves points only, so `scale` has to match it. With a map that doubles coordinates and a
// scale of 2, a stamp of size 32 at (10, 5) becomes size 64 at (20, 10).
Annotation remapAnnotation(const Annotation &annotation, const PointMap &map, double scale)
{
    return std::visit(
        Overloaded {
            [&](const StampAnnotation &a) -> Annotation {
                // Fields are filled by position, so their order must follow the struct's.
                return StampAnnotation { a.color, 0, a.kind, map(a.center), a.size * scale };
            },
            [&](const TextAnnotation &a) -> Annotation {
                return TextAnnotation { a.color, 0, map(a.position), a.text, a.fontSize * scale };
            },
            [&](const FreehandAnnotation &a) -> Annotation {
                std::vector<QPointF> points;
                points.reserve(a.points.size());
                for (const QPointF &p : a.points)
                    points.push_back(map(p));
                return FreehandAnnotation { a.color, a.strokeWidth * scale, std::move(points),
                                            a.highlighter };
            },
            [&](const ShapeAnnotation &a) -> Annotation {
                return ShapeAnnotation { a.color, a.strokeWidth * scale, a.kind,
                                         a.fill,  map(a.start),          map(a.end) };
            },
        },
        annotation);
}

} // namespace pictarra::app
