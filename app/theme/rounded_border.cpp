/*
 * Paints a one-pixel rounded border from a cached picture of its four corners and four plain
 * filled edges. Rectangles too small to hold the corners are stroked directly instead.
 */
#include "app/theme/rounded_border.h"

#include <QCache>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace pictarra::app {

namespace {

// Four corners in one picture: a bordered rounded square of side 2 × (r + 1).
const QImage *cornerPicture(int r, qreal radius, QRgb color, qreal dpr)
{
    // Each entry costs its size in bytes, so the cache holds up to 1 MiB. It owns the pictures and
    // a later insert may evict one: use the returned pointer before asking for another.
    static QCache<QString, QImage> pictures(1024 * 1024);
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(r).arg(radius).arg(color).arg(dpr);
    if (const QImage *hit = pictures.object(key))
        return hit;
    // Each quarter is one pixel longer than the rounded-up radius, so it ends on a straight
    // stretch that the edge fills can join. Radius 8 gives side 18, stored as 36 × 36 pixels at a
    // ratio of 2.
    const int side = 2 * (r + 1);
    auto *image = new QImage(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))),
                             QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(dpr);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(color), 1));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its path: insetting by half a pixel puts the stroke on the
        // outermost pixels, and the radius shrinks by the same half to keep the outer curve at the
        // full radius.
        p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), radius - 0.5, radius - 0.5);
    }
    pictures.insert(key, image, int(image->sizeInBytes()));
    return pictures.object(key);
}

} // namespace

void paintRoundedBorder(QPainter &painter, const QRect &rect, qreal radius, const QColor &color)
{
    const int r = int(std::ceil(radius));
    const int quarter = r + 1;
    // Below two quarters in either direction the corner pictures would overlap.
    if (rect.width() < 2 * quarter || rect.height() < 2 * quarter || color.alpha() == 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5,
                                radius - 0.5);
        painter.restore();
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage *corners = cornerPicture(r, radius, color.rgba(), dpr);
    // Source rectangles count the picture's own pixels, target ones logical pixels: a quarter of 9
    // reads 18 at a ratio of 2.
    const qreal q = quarter * dpr;
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width() - quarter;
    const int bottom = rect.top() + rect.height() - quarter;
    painter.drawImage(QRectF(left, top, quarter, quarter), *corners, QRectF(0, 0, q, q));
    painter.drawImage(QRectF(right, top, quarter, quarter), *corners, QRectF(q, 0, q, q));
    painter.drawImage(QRectF(left, bottom, quarter, quarter), *corners, QRectF(0, q, q, q));
    painter.drawImage(QRectF(right, bottom, quarter, quarter), *corners, QRectF(q, q, q, q));
    // The edges fill just the gap between corners. With left 10, width 100 and quarter 9, the run
    // is 82 long, from 19 up to the right corner at 101, so no pixel of a translucent colour is
    // painted twice.
    const int runX = rect.width() - 2 * quarter;
    const int runY = rect.height() - 2 * quarter;
    painter.fillRect(QRect(left + quarter, top, runX, 1), color);
    painter.fillRect(QRect(left + quarter, top + rect.height() - 1, runX, 1), color);
    painter.fillRect(QRect(left, top + quarter, 1, runY), color);
    painter.fillRect(QRect(left + rect.width() - 1, top + quarter, 1, runY), color);
}

} // namespace pictarra::app
