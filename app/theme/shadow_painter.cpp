/*
 * Draws box shadows by rendering the blurred shape into an image once and drawing that image again
 * on later paints. paintBoxShadow works out the shadow's rectangle, fills it directly when there
 * is no blur, and otherwise asks shadowFor for a picture from a process-wide cache. It and
 * shadowReach both take their sigma from sigmaFor, so the painted extent and the reported one rest
 * on the same figure. The cache has no lock, so painting must stay on one thread.
 */
#include "app/theme/shadow_painter.h"

#include "app/theme/image_filters.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictarra::app {

namespace {

qreal sigmaFor(qreal blurRadius)
{
    // The 0.5 is left out when there is no blur, since paintBoxShadow takes a sigma of 0 as its
    // cue for a hard-edged shape.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

// Large blurs are made on a reduced copy: a Gaussian that wide has no detail to lose.
constexpr qreal kWorkingSigma = 4.0;

struct ShadowImage
{
    QImage image; // the shadow in its colour
    qreal scale; // image pixels per logical pixel
    qreal margin; // logical pixels around the shape
};

QCache<QString, ShadowImage> &cache()
{
    static QCache<QString, ShadowImage> shadows(4 * 1024 * 1024);
    return shadows;
}

const ShadowImage *shadowFor(QSizeF shape, qreal radius, qreal sigma, qreal dpr, QColor color)
{
    // The offset is not part of the key because it moves the picture without changing it.
    const QString key = QStringLiteral("%1x%2r%3s%4d%5c%6")
                            .arg(shape.width())
                            .arg(shape.height())
                            .arg(radius)
                            .arg(sigma)
                            .arg(dpr)
                            .arg(color.rgba());
    if (const ShadowImage *hit = cache().object(key))
        return hit;
    // A blur radius of 34 gives sigma 20.13, so at dpr 1 the scale is 4 / 20.13, about 0.2, and
    // the blur below runs with sigma 4.
    const qreal scale = sigma * dpr > kWorkingSigma ? kWorkingSigma / sigma : dpr;
    const qreal margin = std::ceil(3 * sigma) + 1;
    const QSizeF logical = shape + QSizeF(2 * margin, 2 * margin);
    const QSize work(int(std::ceil(logical.width() * scale)),
                     int(std::ceil(logical.height() * scale)));
    QImage image(work, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter must be gone before the blur works on the image's pixels, hence the inner
        // scope.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(QPointF(margin, margin), shape), radius, radius);
    }
    gaussianBlur(image, sigma * scale);
    // Kept at device resolution: drawn unscaled, a repaint is one plain blend.
    const QSize device(int(std::ceil(logical.width() * dpr)),
                       int(std::ceil(logical.height() * dpr)));
    if (image.size() != device)
        image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto *entry = new ShadowImage { std::move(image), dpr, margin };
    const qsizetype cost = entry->image.sizeInBytes();
    cache().insert(key, entry, cost);
    // QCache deletes an entry at once if its cost exceeds the limit, so the result is looked up
    // again and may be null. The pointer holds good until a later insert evicts it.
    return cache().object(key);
}

} // namespace

qreal shadowReach(const BoxShadow &shadow)
{
    // With blur 34, spread -10 and offset (0, 14) this is 61 - 10 + 14 = 65. The larger offset
    // counts for all four sides.
    return qMax(0.0,
                std::ceil(3 * sigmaFor(shadow.blurRadius)) + shadow.spread +
                    qMax(qAbs(shadow.offset.x()), qAbs(shadow.offset.y())));
}

void paintBoxShadow(QPainter &painter, const QRectF &rect, qreal radius, const BoxShadow &shadow)
{
    const QRectF shape =
        rect.translated(shadow.offset)
            .adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (shape.isEmpty() || shadow.color.alpha() == 0)
        return;
    const qreal cornerRadius = qMax(0.0, radius + shadow.spread);
    const qreal sigma = sigmaFor(shadow.blurRadius);
    painter.save();
    if (sigma <= 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow.color);
        painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
        painter.restore();
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const ShadowImage *image = shadowFor(shape.size(), cornerRadius, sigma, dpr, shadow.color);
    if (!image) {
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(
        shape.topLeft() - QPointF(image->margin, image->margin),
        QSizeF(image->image.width() / image->scale, image->image.height() / image->scale));
    painter.drawImage(target, image->image);
    painter.restore();
}

} // namespace pictarra::app
