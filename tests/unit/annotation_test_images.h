#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <functional>

namespace pictarra::app::testing {

// A canvas of `size` logical pixels at `ratio`, filled with `background`, painted by `paint`.
inline QImage render(QSize size, QRgb background, const std::function<void(QPainter &)> &paint,
                     double ratio = 1.0)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor::fromRgba(background));
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// Bounding box of the pixels whose alpha reaches `threshold`; empty when there are none.
inline QRect inkBounds(const QImage &image, int threshold = 1)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) >= threshold)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

inline bool isBlank(const QImage &image)
{
    return inkBounds(image).isEmpty();
}

} // namespace pictarra::app::testing
