#pragma once

#include "app/theme/vesper_palette.h"

#include <QRectF>

class QPainter;

namespace pictarra::app {

// Paints `shadow` for a rounded rectangle (corner radius `radius`) occupying `rect`: the shape
// moved by the offset, grown by the spread, blurred with sigma = 0.57735 × blur radius + 0.5.
// Shadow pictures are cached by shape, so repainting the same shadow costs one image draw.
void paintBoxShadow(QPainter &painter, const QRectF &rect, qreal radius, const BoxShadow &shadow);

// How far a shadow reaches beyond its shape on each side (for the painting area it needs).
qreal shadowReach(const BoxShadow &shadow);

} // namespace pictarra::app
