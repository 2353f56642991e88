/*
 * Keeps a window cut down to the pixels it draws and supplies the desktop picture that its
 * translucent marks are painted over. An object comes from createIfNeeded() and then takes an
 * update() when the marks change: that grabs the desktop under newly covered pixels, has them
 * repainted, and only then changes the window's shape. paintUnderlay() draws from the picture and
 * the known region that update() leaves behind.
 */
#include "app/screens/recording/desktop_cut_out.h"

#include "plugins/x11/compositing.h"
#include "plugins/x11/window_shape.h"

#include <QBitmap>
#include <QPainter>
#include <QWidget>

namespace pictarra::app {

QRegion paintedPixels(const QRect &bounds, const std::function<void(QPainter &)> &paint)
{
    QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read back. The shift lets paint()
        // work in window coordinates.
        QPainter painter(&layer);
        painter.translate(-bounds.topLeft());
        paint(painter);
    }
    // The threshold mask would drop faint pixels, so whatever has any alpha is made opaque first:
    // an alpha of 3 becomes 255 and counts, 0 stays out.
    for (int y = 0; y < layer.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x)
            if (qAlpha(row[x]))
                row[x] = 0xFF000000;
    }
    const QBitmap mask = QBitmap::fromImage(layer.createAlphaMask(Qt::ThresholdAlphaDither));
    return QRegion(mask).translated(bounds.topLeft());
}

std::unique_ptr<DesktopCutOut> DesktopCutOut::createIfNeeded(QWidget *window)
{
    auto shape = std::make_unique<plugins::WindowShape>(window);
    if (!shape->available() || plugins::translucentWindowsShowThrough())
        return nullptr;
    return std::unique_ptr<DesktopCutOut>(new DesktopCutOut(std::move(shape)));
}

DesktopCutOut::DesktopCutOut(std::unique_ptr<plugins::WindowShape> shape)
    : m_shape(std::move(shape))
{ }

DesktopCutOut::~DesktopCutOut() = default;

void DesktopCutOut::update(const QRect &area, const QRegion &marks, const QRegion &drawn,
                           const std::function<void(const QRect &)> &repaintNow)
{
    // What the marks newly cover still shows the desktop: keep it before covering it.
    const QRegion fresh = marks.subtracted(m_underlayKnown);
    if (!fresh.isEmpty()) {
        if (m_underlay.isNull() || m_underlay.deviceIndependentSize() != QSizeF(area.size())) {
            const qreal scale = m_shape->scale();
            m_underlay = QImage((QSizeF(area.size()) * scale).toSize(), QImage::Format_RGB32);
            m_underlay.setDevicePixelRatio(scale);
            m_underlay.fill(Qt::black);
            // A new picture holds no desktop yet, so all the marks count as unknown again, not
            // just the fresh ones.
            m_underlayKnown = QRegion();
        }
        const QRegion unknown = marks.subtracted(m_underlayKnown);
        const QRect box = unknown.boundingRect();
        const QImage desktop = m_shape->grab(box);
        if (!desktop.isNull()) {
            QPainter painter(&m_underlay);
            painter.setClipRegion(unknown.translated(-area.topLeft()));
            painter.drawImage(QRectF(box.translated(-area.topLeft())), desktop);
        }
        m_underlayKnown += unknown;
        repaintNow(box);
    }
    // Pixels the marks left show the live desktop again.
    m_underlayKnown &= marks;
    m_shape->setShown(drawn);
}

void DesktopCutOut::takePointer(bool take)
{
    m_shape->grabPointer(take);
}

bool DesktopCutOut::inForce() const
{
    return m_shape->inForce();
}

void DesktopCutOut::paintUnderlay(QPainter &painter, const QRect &area, QPoint windowOffset) const
{
    if (m_underlay.isNull() || m_underlayKnown.isEmpty())
        return;
    painter.save();
    // Intersecting keeps the clip the caller has set. Outside the known region the picture holds
    // black or outdated desktop, which must not be painted.
    painter.setClipRegion(m_underlayKnown.translated(-windowOffset), Qt::IntersectClip);
    painter.drawImage(QRectF(area.translated(-windowOffset)), m_underlay);
    painter.restore();
}

} // namespace pictarra::app
