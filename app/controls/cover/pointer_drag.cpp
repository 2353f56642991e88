/*
 * Turns raw pointer positions into handler calls: press arms the state, move opens a drag once the
 * slop is exceeded, and release or cancel closes it.
 */
#include "app/controls/cover/pointer_drag.h"

#include <cmath>

namespace pictarra::app {

PointerDrag::PointerDrag(Handlers handlers)
    : m_handlers(std::move(handlers))
{ }

void PointerDrag::press(QPointF position)
{
    cancel();
    m_pressed = true;
    m_pressPosition = m_lastPosition = position;
}

void PointerDrag::move(QPointF position)
{
    if (!m_pressed)
        return;
    if (!m_dragging) {
        const QPointF moved = position - m_pressPosition;
        // Exactly 2 px is still a tap: a shift of (1, 1) measures 1.41, while (2, 1) measures 2.24
        // and starts a drag.
        if (std::hypot(moved.x(), moved.y()) <= kSlop)
            return;
        m_dragging = true;
        if (m_handlers.start)
            m_handlers.start(m_pressPosition);
    }
    const QPointF delta = position - m_lastPosition;
    m_lastPosition = position;
    if (m_handlers.update)
        m_handlers.update(position, delta);
}

void PointerDrag::release(QPointF position)
{
    if (!m_pressed)
        return;
    // The release point counts as a last move, so a far release without earlier moves still gives
    // start, update and end.
    move(position);
    const bool dragged = m_dragging;
    // Cleared before the handlers run, so one that calls press() or reads dragging() finds an idle
    // state.
    m_pressed = m_dragging = false;
    if (dragged) {
        if (m_handlers.end)
            m_handlers.end();
    } else if (m_handlers.tap) {
        m_handlers.tap(position);
    }
}

void PointerDrag::cancel()
{
    const bool dragged = m_dragging;
    m_pressed = m_dragging = false;
    if (dragged && m_handlers.cancel)
        m_handlers.cancel();
}

} // namespace pictarra::app
