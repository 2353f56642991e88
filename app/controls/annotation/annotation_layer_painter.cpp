/*
 * Paints annotations held in window positions onto the captured region. The constructor copies
 * them into coordinates that start at the region's corner, and paint() moves the painter there, so
 * they land where they were drawn.
 */
#include "app/controls/annotation/annotation_layer_painter.h"

#include "app/controls/annotation/annotation_painter.h"

#include <QPainter>

namespace pictarra::app {

AnnotationLayerPainter::AnnotationLayerPainter(const QRectF &region,
                                               const AnnotationList &annotations,
                                               const std::optional<Annotation> &inProgress)
    : m_region(region)
{
    const QPointF origin = region.topLeft();
    const PointMap toRegion = [origin](const QPointF &p) { return p - origin; };
    m_annotations.reserve(annotations.size() + 1);
    for (const CommittedAnnotation &annotation : annotations)
        m_annotations.push_back(
            std::make_shared<const Annotation>(remapAnnotation(*annotation, toRegion, 1)));
    // Added last, so the annotation being drawn lies on top.
    if (inProgress)
        m_annotations.push_back(
            std::make_shared<const Annotation>(remapAnnotation(*inProgress, toRegion, 1)));
}

void AnnotationLayerPainter::paint(QPainter &painter) const
{
    if (m_annotations.empty())
        return;
    painter.save();
    // Clipping comes before the translation because the region is given in window coordinates.
    painter.setClipRect(m_region, Qt::IntersectClip);
    painter.translate(m_region.topLeft());
    AnnotationPainter(m_annotations).paint(painter, m_region.size());
    painter.restore();
}

} // namespace pictarra::app
