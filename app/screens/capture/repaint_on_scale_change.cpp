#include "app/screens/capture/repaint_on_scale_change.h"

#include <QWidget>
#include <QWindow>

#include <chrono>

namespace pictarra::app {

namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 16ms;
// A desktop tells a window of its monitor within a frame or two; a busy machine may take
// seconds.
constexpr int kPolls = 5000 / 16;
// Qt settles the new buffer over the next frames, and a repaint asked for before then can be
// lost: the window is repainted in full on each poll for about half a second after a change.
constexpr int kRepaintPolls = 500 / 16;

qreal scaleOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->devicePixelRatio() : 0;
}

} // namespace

RepaintOnScaleChange::RepaintOnScaleChange(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    m_poll.setInterval(kPoll);
    connect(&m_poll, &QTimer::timeout, this, &RepaintOnScaleChange::check);
}

void RepaintOnScaleChange::watch()
{
    if (!m_widget)
        return;
    m_scale = scaleOf(m_widget->window());
    m_pollsLeft = kPolls;
    m_repaintsLeft = 0;
    m_poll.start();
}

void RepaintOnScaleChange::check()
{
    QWidget *window = m_widget ? m_widget->window() : nullptr;
    if (!window || !window->isVisible() || --m_pollsLeft < 0) {
        m_poll.stop();
        return;
    }
    const qreal scale = scaleOf(window);
    if (scale != m_scale) {
        m_scale = scale;
        m_repaintsLeft = kRepaintPolls;
    }
    if (m_repaintsLeft <= 0)
        return;
    --m_repaintsLeft;
    // Every widget of the window: they all draw into the window's buffer, and an update of the
    // window alone does not reach children that paint themselves opaquely.
    window->update();
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->update();
}

} // namespace pictarra::app
