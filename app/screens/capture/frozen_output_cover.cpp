/*
 * Paints a monitor's frozen picture and replays the left drag made on it into another widget as
 * synthetic mouse events. The press marks the cover as picked, is queued, and then runs the pick
 * action, which returns the target; moves and the release join the same queue. Each queued step
 * attempts a delivery, which sends the queue once the target is visible at this window's size and
 * otherwise leaves a timer to try again. Callbacks and forwarded events can destroy the cover,
 * hence the QPointer checks after them.
 */
#include "app/screens/capture/frozen_output_cover.h"

#include "app/controls/cover/capture_hint.h"
#include "app/controls/cover/frozen_image_painter.h"
#include "app/controls/cover/scrim_painter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <chrono>
#include <utility>

namespace pictarra::app {

namespace {

using namespace std::chrono_literals;

// A desktop maps a full-screen window within a second or two; a drag that waits longer than this
// for the editor is dropped rather than delivered to a window the user no longer watches.
constexpr auto kEditorPoll = 16ms;
// 300 polls of 16 ms give the editor about 4.8 seconds; the 301st tick gives up.
constexpr int kEditorPolls = 300;

QScreen *screenOf(const QRect &monitor)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        const QRect logical = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // The corner is compared in logical pixels, the size in physical ones: a 1536x864 screen
        // at ratio 1.25 matches a 1920x1080 monitor. Rounding absorbs the fractions that such
        // ratios leave.
        if (logical.topLeft() == monitor.topLeft() &&
            QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)) ==
                monitor.size())
            return screen;
    }
    return nullptr;
}

} // namespace

FrozenOutputCover::FrozenOutputCover(Inputs inputs, Actions actions)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
    , m_hint(new CaptureHint({}, this))
{
    setWindowTitle(QStringLiteral("Pictarra"));
    // Qt then skips clearing the background, so paintEvent has to cover the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    m_waitForEditor.setInterval(kEditorPoll);
    connect(&m_waitForEditor, &QTimer::timeout, this, [this] {
        if (++m_waited > kEditorPolls) {
            m_waitForEditor.stop();
            m_held.clear();
            if (m_actions.handedOver)
                m_actions.handedOver();
            return;
        }
        deliver();
    });
}

FrozenOutputCover::~FrozenOutputCover() = default;

bool FrozenOutputCover::open()
{
    QScreen *screen = screenOf(m_inputs.monitor);
    if (!screen)
        return false;
    // The geometry first: with the screen alone, a desktop may be asked for full screen on
    // another monitor.
    setGeometry(screen->geometry());
    setScreen(screen);
    showFullScreen();
    activateWindow();
    return true;
}

void FrozenOutputCover::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QSizeF canvas(size());
    FrozenImagePainter(m_inputs.image).paint(painter, canvas, event->region());
    // Given the whole canvas, but Qt clips the painter to the exposed region, so the scrim does
    // not darken other pixels a second time.
    ScrimPainter().paint(painter, canvas);
}

void FrozenOutputCover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_hint->placeInParent();
}

void FrozenOutputCover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_picked) {
        event->accept();
        if (m_actions.close)
            m_actions.close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrozenOutputCover::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_picked) {
        event->ignore();
        return;
    }
    // Set before pick runs, so a further press or Esc that arrives meanwhile is not acted on.
    m_picked = true;
    m_hint->hide();
    // m_editor is still null here, so the press only waits at the head of the queue.
    hold(QEvent::MouseButtonPress, event->position());
    // Last: picking may close the other covers and open the editor.
    QPointer self(this);
    QWidget *editor = m_actions.pick ? m_actions.pick() : nullptr;
    if (!self)
        return;
    m_editor = editor;
    if (!m_editor) {
        m_held.clear();
        if (m_actions.handedOver)
            m_actions.handedOver();
        return;
    }
    deliver();
}

void FrozenOutputCover::mouseMoveEvent(QMouseEvent *event)
{
    if (m_picked && (event->buttons() & Qt::LeftButton))
        hold(QEvent::MouseMove, event->position());
}

void FrozenOutputCover::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_picked || event->button() != Qt::LeftButton)
        return;
    hold(QEvent::MouseButtonRelease, event->position());
    deliver();
}

void FrozenOutputCover::hold(QEvent::Type type, QPointF position)
{
    // Of a run of moves only the last matters.
    if (type == QEvent::MouseMove && !m_held.empty() && m_held.back().type == QEvent::MouseMove)
        m_held.back().position = position;
    else
        m_held.push_back({ type, position });
    deliver();
}

bool FrozenOutputCover::editorReady() const
{
    // Equal sizes are what let deliver() reuse positions unchanged.
    return m_editor && m_editor->isVisible() && m_editor->size() == size();
}

void FrozenOutputCover::deliver()
{
    if (!m_editor || m_held.empty())
        return;
    if (!editorReady()) {
        // Starting a running QTimer restarts its interval, so a quick run of moves could keep
        // putting off the next poll.
        if (!m_waitForEditor.isActive())
            m_waitForEditor.start();
        return;
    }
    m_waitForEditor.stop();
    QPointer self(this);
    // The queue is moved into a local first: a handler run by sendEvent may add steps or destroy
    // this cover while the loop is still iterating.
    const std::vector<PointerStep> steps = std::exchange(m_held, {});
    bool released = false;
    for (const PointerStep &step : steps) {
        if (!m_editor)
            break;
        // Both windows cover the same monitor from its top-left corner: a position here is the
        // same position there.
        const Qt::MouseButton button =
            step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // buttons is the state after the event, so a release reports none, while a press or move
        // reports the left button held.
        const Qt::MouseButtons buttons =
            step.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent forwarded(step.type, step.position, m_editor->mapToGlobal(step.position),
                              button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(m_editor, &forwarded);
        if (!self)
            return;
        released = released || step.type == QEvent::MouseButtonRelease;
    }
    // Without a release the cover stays, as the rest of the drag still arrives here; if the editor
    // vanished, nothing is left to receive it.
    if ((released || !m_editor) && m_actions.handedOver)
        m_actions.handedOver();
}

} // namespace pictarra::app
