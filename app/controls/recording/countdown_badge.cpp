/*
 * Paints a number in a ringed, translucent disc; the caller does the counting and passes each
 * value to setCount().
 */
#include "app/controls/recording/countdown_badge.h"

#include "app/theme/app_fonts.h"

#include <QPainter>

namespace pictarra::app {

CountdownBadge::CountdownBadge(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CountdownBadge::setCount(int count)
{
    // An unchanged count costs no repaint.
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void CountdownBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 3 pixel pen, which is drawn centred on the outline; otherwise the widget's
    // edge would cut the ring.
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor fill(0x04, 0x14, 0x1A);
    fill.setAlphaF(0.72f);
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x3F, 0xBC, 0xC9), 3));
    p.drawEllipse(circle);
    p.setPen(Qt::white);
    p.setFont(outfitFont(56, 800));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_count));
}

} // namespace pictarra::app
