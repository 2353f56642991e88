#pragma once

#include <QPointF>
#include <functional>

namespace pictarra::app {

// Tells a press that turns into a drag from one released where it began (a tap). A drag starts
// at the press position, not where the movement was first noticed, and each update carries the
// movement since the one before.
class PointerDrag
{
public:
    // Movement up to this many logical pixels still counts as a tap.
    static constexpr double kSlop = 2;

    struct Handlers
    {
        std::function<void(QPointF start)> start;
        std::function<void(QPointF position, QPointF delta)> update;
        std::function<void()> end;
        std::function<void()> cancel;
        std::function<void(QPointF position)> tap; // where it was released
    };

    explicit PointerDrag(Handlers handlers);

    void press(QPointF position);
    void move(QPointF position);
    void release(QPointF position);
    // Drops a drag that cannot finish (the window went away mid-drag); nothing happens outside
    // one.
    void cancel();

    bool pressed() const { return m_pressed; }
    bool dragging() const { return m_dragging; }

private:
    Handlers m_handlers;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;
    QPointF m_lastPosition;
};

} // namespace pictarra::app
