#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace pictarra::app {

// A one-pixel border along the inside edge of a rounded rectangle. The corners come from a small
// cached picture and the straight runs are plain fills, so repainting it every frame costs
// almost nothing (a stroked path is re-rasterised on every paint).
void paintRoundedBorder(QPainter &painter, const QRect &rect, qreal radius, const QColor &color);

} // namespace pictarra::app
