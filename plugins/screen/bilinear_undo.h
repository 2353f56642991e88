#pragma once

#include <QImage>
#include <QSize>

namespace pictarra::plugins {

// Takes back a 2x bilinear enlargement: each source pixel became four, each a 9:3:3:1 blend of
// it and its neighbours towards that corner, rounded down (how a desktop shows a monitor of
// scale 1 in a picture drawn at scale 2). Only samples whose blend stayed inside the source
// (fully opaque ones) are read. The rounding loses a little: on noise pictures 7 to 9 in 10
// pixels come back exactly and the rest one level off, where a plain reduction leaves the
// enlargement's blur (up to 104 levels off).
// `enlarged` is 2 x size; the result is Format_RGB32.
QImage undoBilinearEnlargement(const QImage &enlarged, QSize size);

} // namespace pictarra::plugins
