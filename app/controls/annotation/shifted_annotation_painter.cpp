/*
 * Draws annotations through AnnotationPainter after moving the origin, so their stored coordinates
 * stay untouched.
 */
#include "app/controls/annotation/shifted_annotation_painter.h"

#include "app/controls/annotation/annotation_painter.h"

#include <QPainter>

namespace pictarra::app {

ShiftedAnnotationPainter::ShiftedAnnotationPainter(AnnotationList annotations,
                                                   std::optional<Annotation> inProgress,
                                                   QPointF offset)
    : m_annotations(std::move(annotations))
    , m_inProgress(std::move(inProgress))
    , m_offset(offset)
{ }

void ShiftedAnnotationPainter::paint(QPainter &painter, QSizeF) const
{
    painter.save();
    // With an offset of (100, 50), a point at (120, 80) in the window lands at (20, 30) on the
    // canvas. The shift holds for the whole loop because paintAnnotation restores the painter's
    // state.
    painter.translate(-m_offset);
    for (const CommittedAnnotation &annotation : m_annotations) {
        if (annotation)
            AnnotationPainter::paintAnnotation(painter, *annotation);
    }
    if (m_inProgress)
        AnnotationPainter::paintAnnotation(painter, *m_inProgress);
    painter.restore();
}

} // namespace pictarra::app
