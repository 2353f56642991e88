#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <gtest/gtest.h>

namespace pictarra::e2e {

class XDisplay;

// The scale the program draws at on the test desktop (QT_SCALE_FACTOR, else 1).
double programScale();

// A pixel of the frozen picture as the capture editor shows it outside its region: under the
// scrim's dim (0xFF04141A at 55 %).
QRgb dimmedPixel(QRgb pixel);

// Waits until the monitor shows the picture `before` exactly over `exact` and dimmed over
// `dimmed` (both in pixels relative to the monitor's top-left); other pixels are not looked at.
// On failure says where the first wrong pixel is.
::testing::AssertionResult waitForCoverPixels(XDisplay &display, const QRect &monitor,
                                              const QImage &before, const QRegion &exact,
                                              const QRegion &dimmed);

// Where the capture editor's hint may lie on a monitor of `size` (relative to its top-left).
QRect hintArea(QSize size);

// The part of the monitor that the scrim dims evenly around the region `region` (relative to
// the monitor): everything beyond the glow.
QRegion dimmedAround(QSize size, const QRect &region);
// The part of `region` that shows the picture untouched: inside the glow.
QRect untouchedInside(const QRect &region);

} // namespace pictarra::e2e
