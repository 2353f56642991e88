/*
 * Caches a control's painting in a pixmap and copies it on later draws. The caller's key must name
 * everything the painting depends on besides size and pixel ratio, colours included; a change left
 * out of it keeps the old picture on screen.
 */
#include "app/controls/chrome/still_picture.h"

#include <QPainter>
#include <QWidget>

namespace pictarra::app {

void StillPicture::draw(QPainter &painter, const QWidget &widget, const QString &key,
                        const std::function<void(QPainter &)> &paint)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * ratio;
    if (pixels.isEmpty())
        return;
    // The pixmap's size counts device pixels: a 40 × 20 widget at ratio 1.5 needs 60 × 30.
    if (m_picture.isNull() || key != m_key || m_picture.size() != pixels ||
        m_picture.devicePixelRatio() != ratio) {
        m_key = key;
        m_picture = QPixmap(pixels);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        // This painter ends with the block, before the finished pixmap is drawn.
        QPainter p(&m_picture);
        paint(p);
    }
    painter.drawPixmap(QPointF(0, 0), m_picture);
}

} // namespace pictarra::app
