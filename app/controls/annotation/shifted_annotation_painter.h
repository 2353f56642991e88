#pragma once

#include "app/models/annotation.h"

#include <QPointF>
#include <QSizeF>
#include <optional>

class QPainter;

namespace pictarra::app {

// The recording's annotations, held in window coordinates, drawn onto a canvas whose origin is
// `offset` in the window (the recorded region's top-left): on screen and into the overlay image.
class ShiftedAnnotationPainter
{
public:
    ShiftedAnnotationPainter(AnnotationList annotations, std::optional<Annotation> inProgress,
                             QPointF offset);

    // The committed annotations in order, then the one in progress on top.
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const ShiftedAnnotationPainter &) const { return true; }

private:
    AnnotationList m_annotations;
    std::optional<Annotation> m_inProgress;
    QPointF m_offset;
};

} // namespace pictarra::app
