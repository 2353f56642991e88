/*
 * Feeds left mouse presses and Enter into a ripple and leaves the click logic to QAbstractButton.
 * Subclasses call paintInk() from their painting, which lays the hover or press tint first and the
 * ripple over it. Focus changes go to updateOverhang(), since the ring lies outside the button's
 * own rectangle.
 */
#include "app/controls/chrome/ripple_button.h"

#include "app/controls/chrome/ripple.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictarra::app {

namespace {

constexpr float kHoverLayer = 0.08f;
constexpr float kPressLayer = 0.12f;

} // namespace

RippleButton::RippleButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_ripple(new Ripple(this))
{ }

void RippleButton::paintInk(QPainter &painter, const QPainterPath &shape, const QColor &ink) const
{
    // Pressed wins over hovered, so the two tints never add up. A disabled button gets no tint,
    // but a ripple already under way still plays out.
    if (isEnabled() && (underMouse() || isDown())) {
        QColor layer = ink;
        layer.setAlphaF(isDown() ? kPressLayer : kHoverLayer);
        painter.fillPath(shape, layer);
    }
    m_ripple->paint(painter, shape, ink);
}

void RippleButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void RippleButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Released before the base class handles the event, because that call may emit clicked() and
    // its handlers may change or even delete the button.
    if (event->button() == Qt::LeftButton)
        m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void RippleButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Auto-repeats are accepted without a click, so holding Enter down clicks once.
        if (!event->isAutoRepeat()) {
            m_ripple->press(QRectF(rect()).center());
            // Releasing at once does not cut the ripple short: the spread has just started, so the
            // fade waits for its end.
            m_ripple->release();
            click();
        }
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RippleButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    updateOverhang(this);
}

void RippleButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    updateOverhang(this);
}

} // namespace pictarra::app
