#include "app/controls/cover/frozen_image_painter.h"

#include "app/controls/annotation/annotation_blur.h"

#include <QPainter>
#include <cmath>

namespace pictarra::app {

namespace {

// More pieces than this are painted as their bounding box: each piece costs a clip change.
constexpr int kMaxPieces = 64;

QRegion toDevice(const QRegion &logical, const QTransform &device)
{
    QRegion region;
    for (const QRect &r : logical)
        region += device.mapRect(QRectF(r)).toAlignedRect();
    return region;
}

} // namespace

FrozenImagePainter::FrozenImagePainter(QImage image)
    : m_image(std::move(image))
{ }

void FrozenImagePainter::paint(QPainter &painter, QSizeF size, const QRegion &dirty) const
{
    const QTransform device = painter.deviceTransform();
    const QRect canvas = device.mapRect(QRectF(QPointF(0, 0), size)).toAlignedRect();
    const bool sameSize = !m_image.isNull() && std::abs(m_image.width() - canvas.width()) <= 1 &&
        std::abs(m_image.height() - canvas.height()) <= 1;

    if (!sameSize || device.type() > QTransform::TxScale) {
        paintStretched(painter, size, dirty);
        return;
    }

    QRegion pieces = toDevice(dirty, device) & canvas;
    if (pieces.rectCount() > kMaxPieces)
        pieces = pieces.boundingRect();
    const QRect picture(canvas.topLeft(), m_image.size());
    // One plain copy per rectangle of the dirty region: the raster engine blits an unscaled
    // image row by row under a rectangular clip, but takes a slow path under a complex one (a
    // widget's dirty region is the painter's clip).
    for (const QRect &piece : pieces) {
        painter.save();
        drawInDevicePixels(painter);
        painter.setClipRect(piece, Qt::IntersectClip);
        const QRect inside = piece & picture;
        if (!inside.isEmpty())
            painter.drawImage(inside.topLeft(), m_image, inside.translated(-picture.topLeft()));
        for (const QRect &outside : QRegion(piece) - picture)
            painter.fillRect(outside, Qt::black);
        painter.restore();
    }
}

void FrozenImagePainter::paintStretched(QPainter &painter, QSizeF size, const QRegion &dirty) const
{
    painter.save();
    painter.setClipRegion(dirty, Qt::IntersectClip);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::black);
    if (!m_image.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), size), m_image);
    painter.restore();
}

} // namespace pictarra::app
