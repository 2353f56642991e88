/*
 * Runs a press effect as two animations in sequence, a spreading circle and then a fade, and
 * paints it when the owning surface asks. press() restarts the spread; the fade begins when both
 * the spread has ended and the press has been released, whichever comes last. Each animation step
 * only calls update() on the surface, whose own paint code must then call paint().
 */
#include "app/controls/chrome/ripple.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr int kSpreadMs = 280;
constexpr int kFadeMs = 200;
constexpr qreal kOpacity = 0.16;

} // namespace

Ripple::Ripple(QWidget *surface)
    : QObject(surface)
    , m_surface(surface)
{
    m_spread.setStartValue(0.0);
    m_spread.setEndValue(1.0);
    m_spread.setDuration(kSpreadMs);
    m_spread.setEasingCurve(QEasingCurve::OutCubic);
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    m_fade.setDuration(kFadeMs);
    connect(&m_spread, &QVariantAnimation::valueChanged, surface, [surface] { surface->update(); });
    connect(&m_fade, &QVariantAnimation::valueChanged, surface, [surface] { surface->update(); });
    // A quick click fades only once the ripple has spread.
    connect(&m_spread, &QVariantAnimation::finished, this, [this] {
        // Still held at the end of the spread, the ink stays at full strength until release()
        // starts the fade.
        if (!m_held)
            m_fade.start();
    });
}

void Ripple::press(QPointF at)
{
    m_centre = at;
    m_held = true;
    m_fade.stop();
    m_fade.setCurrentTime(0);
    // start() does nothing on a running animation, so a second press during the spread needs the
    // stop to begin again from zero.
    m_spread.stop();
    m_spread.start();
}

void Ripple::release()
{
    // Let go after 100 ms, the spread still runs to 280 ms; its finished handler sees the cleared
    // flag and fades until 480 ms.
    m_held = false;
    if (m_spread.state() != QAbstractAnimation::Running)
        m_fade.start();
}

bool Ripple::active() const
{
    return m_held || m_spread.state() == QAbstractAnimation::Running ||
        m_fade.state() == QAbstractAnimation::Running;
}

void Ripple::paint(QPainter &painter, const QPainterPath &shape, const QColor &color) const
{
    // Needed for more than speed: with no fade running the strength below counts as 1, so an ended
    // ripple would come back at full ink on the next repaint.
    if (!active())
        return;
    const QRectF bounds = shape.boundingRect();
    // Far enough to reach the farthest corner from the press point.
    qreal reach = 0;
    // In a 100 × 40 shape pressed at (20, 20) the right-hand corners are farthest, hypot(80, 20),
    // about 82.5, and the full circle covers the shape.
    for (const QPointF corner :
         { bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight() }) {
        reach = qMax(reach, std::hypot(corner.x() - m_centre.x(), corner.y() - m_centre.y()));
    }
    const qreal radius = reach * m_spread.currentValue().toReal();
    const qreal fade =
        m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toReal() : 1.0;
    QColor ink = color;
    // The colour's own alpha is replaced, not scaled: halfway through the fade's value range the
    // ink is at 0.16 × 0.5 = 0.08.
    ink.setAlphaF(float(kOpacity * fade));
    QPainterPath circle;
    circle.addEllipse(m_centre, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Cut to the shape as a path, not a clip, to keep the shape's edge antialiased.
    painter.drawPath(shape.intersected(circle));
    painter.restore();
}

} // namespace pictarra::app
