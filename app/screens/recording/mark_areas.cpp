#include "app/screens/recording/mark_areas.h"

#include "app/controls/annotation/annotation_painter.h"
#include "app/screens/recording/desktop_cut_out.h"

#include <QPainter>

#include <algorithm>
#include <variant>

namespace pictarra::app {

namespace {

// Where a mark could paint: its points' box grown by more than its pen, its caps and arrowheads
// reach; none where the extent is not easily told (texts, stamps: drawn once, over the clip).
std::optional<QRectF> likelyBounds(const Annotation &annotation)
{
    const auto grown = [](QRectF box, double width) {
        const double margin = 2 * width + 16;
        return box.normalized().adjusted(-margin, -margin, margin, margin);
    };
    if (const auto *shape = std::get_if<ShapeAnnotation>(&annotation)) {
        // Arrowheads are 3 w + 10 long at most and lean back from the tip.
        return grown(QRectF(shape->start, shape->end), 3 * shape->strokeWidth + 10);
    }
    if (const auto *freehand = std::get_if<FreehandAnnotation>(&annotation)) {
        if (freehand->points.empty())
            return QRectF();
        double left = freehand->points.front().x(), right = left;
        double top = freehand->points.front().y(), bottom = top;
        for (const QPointF &p : freehand->points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        const double width = freehand->highlighter ? highlighterWidth(freehand->strokeWidth)
                                                   : freehand->strokeWidth;
        return grown(QRectF(QPointF(left, top), QPointF(right, bottom)), width);
    }
    return std::nullopt;
}

QRegion paintedInside(const Annotation &annotation, const QRect &bounds)
{
    if (bounds.isEmpty())
        return {};
    return paintedPixels(bounds, [&](QPainter &painter) {
        AnnotationPainter::paintAnnotation(painter, annotation);
    });
}

} // namespace

QRegion MarkAreas::of(const Annotation &annotation, const QRect &clip)
{
    const std::optional<QRectF> likely = likelyBounds(annotation);
    if (!likely)
        return paintedInside(annotation, clip);
    const QRect bounds = likely->toAlignedRect() & clip;
    const QRegion painted = paintedInside(annotation, bounds);
    // Pixels on an edge of the box that is not the clip's may go on beyond it: then the box was
    // a guess too small, and the whole clip is looked at.
    const QRect reached = painted.boundingRect();
    const bool overflows = !painted.isEmpty()
        && ((reached.left() <= bounds.left() && bounds.left() > clip.left())
            || (reached.top() <= bounds.top() && bounds.top() > clip.top())
            || (reached.right() >= bounds.right() && bounds.right() < clip.right())
            || (reached.bottom() >= bounds.bottom() && bounds.bottom() < clip.bottom()));
    return overflows ? paintedInside(annotation, clip) : painted;
}

QRegion MarkAreas::committed(const AnnotationList &annotations, const QRect &clip)
{
    if (clip != m_clip) {
        m_regions.clear();
        m_unionOf.reset();
        m_union = QRegion();
        m_clip = clip;
    }
    if (m_unionOf && *m_unionOf == annotations)
        return m_union;
    std::map<CommittedAnnotation, QRegion> kept;
    QRegion all;
    for (const CommittedAnnotation &annotation : annotations) {
        if (!annotation)
            continue;
        auto known = m_regions.find(annotation);
        const QRegion region = known != m_regions.end() ? known->second : of(*annotation, clip);
        all += region;
        kept.emplace(annotation, region);
    }
    // Marks undone or erased are let go.
    m_regions = std::move(kept);
    m_unionOf = annotations;
    m_union = all;
    return all;
}

std::optional<QRect> MarkAreas::boundsOf(const CommittedAnnotation &annotation,
                                         const QRect &clip) const
{
    if (clip != m_clip)
        return std::nullopt;
    auto known = m_regions.find(annotation);
    if (known == m_regions.end())
        return std::nullopt;
    return known->second.boundingRect();
}

} // namespace pictarra::app
