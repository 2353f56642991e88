#pragma once

#include <QImage>
#include <QRegion>
#include <QSizeF>

class QPainter;

namespace pictarra::app {

// Paints the frozen monitor picture (physical pixels) over a canvas of the monitor's logical
// size. When the picture has the canvas's size in device pixels, as it has on the monitor it was
// taken from, every picture pixel lands on exactly one device pixel at any scale factor: it is
// copied, never resampled. Otherwise it is stretched over the canvas. Where the picture does not
// reach, the canvas is black.
class FrozenImagePainter
{
public:
    explicit FrozenImagePainter(QImage image);

    // Paints only over `dirty` (logical); a repaint of a few thin bands copies just their pixels.
    void paint(QPainter &painter, QSizeF size, const QRegion &dirty) const;

private:
    void paintStretched(QPainter &painter, QSizeF size, const QRegion &dirty) const;

    QImage m_image; // shares the pixels
};

} // namespace pictarra::app
