/*
 * Draws a rotating arc of changing length, timed by a clock rather than by counting frames.
 * Showing the widget restarts the clock and the repaint timer, and hiding it stops the timer. Each
 * tick only asks for a repaint; paintEvent() works out angle and length from the elapsed time, so
 * a late or dropped tick makes the motion coarser but not slower.
 */
#include "app/controls/chrome/progress_ring.h"

#include "app/theme/vesper_palette.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace pictarra::app {

ProgressRing::ProgressRing(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(33);
    connect(m_timer, &QTimer::timeout, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_clock.start();
    m_timer->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    // The clock is invalid until the first showEvent(), and a paint before that draws the arc at
    // time zero.
    const qreal seconds = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0;
    // The arc turns once every 1.4 s while its length breathes between 30 and 270 degrees.
    const qreal rotation = std::fmod(seconds / 1.4, 1.0) * 360;
    // The sine swings between -1 and 1, giving 150 - 120 = 30 up to 150 + 120 = 270 degrees.
    const qreal span = 150 + 120 * std::sin(seconds * 2 * M_PI / 1.33);
    // The default diameter of 20 gives a stroke of about 2.2; below 18 the floor of 2 takes over.
    const qreal stroke = qMax(2.0, m_diameter / 9.0);
    // The pen straddles its path, so half a stroke of inset keeps the arc inside the diameter.
    const QRectF box = QRectF(0, 0, m_diameter, m_diameter)
                           .adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0);
    p.setPen(QPen(VesperPalette::of(this).accent, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start angle
    // makes the ring turn clockwise.
    p.drawArc(box, int(-rotation * 16), int(span * 16));
}

} // namespace pictarra::app
