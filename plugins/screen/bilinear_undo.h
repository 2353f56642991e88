#pragma once

#include <QImage>
#include <QSize>

namespace pictarra::plugins {

// Takes back a 2x bilinear enlargement: each source pixel became four, each a 9:3:3:1 blend of
// it and its neighbours towards that corner, rounded down (how a desktop shows a monitor of
// scale 1 in a picture drawn at scale 2). A least squares solve of the samples between pixels,
// then a pass that holds each pixel to the range its samples allow. The samples along the edges,
// which took in what lies beyond the monitor, are not used. The rounding loses a little: flat
// areas and edges come back exactly, noise 93 to 94 in 100 levels (the rest one level off, a
// rare border pixel two), where a plain reduction leaves the enlargement's blur (up to 104
// levels off). Linear in the pixels and holding only a few rows besides the result.
// `enlarged` is 2 x size; the result is Format_RGB32.
QImage undoBilinearEnlargement(const QImage &enlarged, QSize size);

} // namespace pictarra::plugins
