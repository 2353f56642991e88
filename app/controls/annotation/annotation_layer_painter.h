#pragma once

#include "app/models/annotation.h"

#include <QRectF>
#include <optional>

class QPainter;

namespace pictarra::app {

// The capture editor's annotation layer: the committed annotations, then the one being drawn,
// placed on a canvas over the region and cut off at its edges. Annotations keep their window
// positions, so a region moved later shows whatever of them now lies inside it.
class AnnotationLayerPainter
{
public:
    AnnotationLayerPainter(const QRectF &region, const AnnotationList &annotations,
                           const std::optional<Annotation> &inProgress);

    bool isEmpty() const { return m_annotations.empty(); }
    // Paints on the window's canvas.
    void paint(QPainter &painter) const;

private:
    QRectF m_region;
    AnnotationList m_annotations; // mapped into the region's coordinates
};

} // namespace pictarra::app
