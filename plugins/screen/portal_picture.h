#pragma once

#include <QImage>
#include <QRect>

namespace pictarra::plugins {

// What a desktop's screenshot picture of the whole layout holds for one monitor.
//
// The picture covers the bounding box of every monitor's logical rectangle. Desktops differ in
// its resolution: one draws it at the largest monitor scale (a monitor of smaller scale is then
// enlarged in it), another at scale 1. The picture's width over the layout's width tells which.
struct PortalPicture
{
    QImage picture;
    // The bounding box of all monitors, in logical pixels.
    QRect layout;

    double pictureScale() const;
    // The part of the picture that shows `monitor` (logical pixels of the layout).
    QRect sourceRect(const QRect &monitor) const;
    // The monitor's pixels at its own scale (its physical size): a 1:1 copy where the picture
    // holds the monitor at that scale, else the monitor's part brought to its physical size.
    // Empty when the monitor lies outside the picture.
    QImage monitorPixels(const QRect &monitor, double scale) const;
};

} // namespace pictarra::plugins
