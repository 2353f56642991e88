#include "plugins/window_manager/x11_window_manager.h"

#include "plugins/x11/ewmh.h"
#include "plugins/x11/xcb_util.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace pictarra::plugins {

namespace {

QScreen *screenUnderPointer()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

// How long (polls of kCoverPollMs) and how often a shown cover is put back on its monitor.
constexpr int kCoverPolls = 20;
constexpr int kCoverPollMs = 50;
constexpr int kCoverCorrections = 3;

// A screen's area in physical pixels of the root window: Qt keeps a screen's top-left corner in
// physical pixels and scales only its size.
QRect nativeGeometry(const QScreen *screen)
{
    const QRect logical = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    return QRect(logical.topLeft(),
                 QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

// The screen showing this part of the virtual desktop (physical pixels): the one that is exactly
// this rectangle, else the one holding its centre. Qt's own screen geometry cannot be searched
// for a physical point: with scaling, logical screen rectangles overlap physical positions of
// others.
QScreen *screenForPhysical(const QRect &physical)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (nativeGeometry(screen) == physical)
            return screen;
    }
    for (QScreen *screen : screens) {
        if (nativeGeometry(screen).contains(physical.center()))
            return screen;
    }
    return nullptr;
}

// Logical geometry of a scaled window is rounded on its way back from physical pixels.
bool sameUpToRounding(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
        std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

} // namespace

xcb_window_t X11WindowManager::nativeWindow() const
{
    // Qt replaces the native window for some flag changes, and QWidget::winId() may still name
    // the old one afterwards; the QWindow always knows the current one.
    m_window->winId();
    QWindow *handle = m_window->windowHandle();
    return xcb_window_t(handle ? handle->winId() : m_window->winId());
}

X11WindowManager::X11WindowManager(QWidget *hostWindow)
    : m_window(hostWindow)
{
    m_coverTimer.setInterval(kCoverPollMs);
    connect(&m_coverTimer, &QTimer::timeout, this, &X11WindowManager::checkCover);
    if (m_window)
        m_window->installEventFilter(this);
}

X11WindowManager::~X11WindowManager()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void X11WindowManager::addListener(WindowListener *listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void X11WindowManager::removeListener(WindowListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

void X11WindowManager::waitUntilReadyToShow(const Options &options)
{
    if (!m_window)
        return;
    m_window->setWindowState(Qt::WindowNoState);
    if (!options.title.isEmpty())
        m_window->setWindowTitle(options.title);
    if (options.size.isValid())
        setSize(options.size);
    if (options.center)
        centerOnCursorScreen();
    setSkipTaskbar(options.skipTaskbar);
}

void X11WindowManager::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
}

bool X11WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        // A listener may remove itself while being told.
        const auto listeners = m_listeners;
        for (WindowListener *listener : listeners)
            listener->onWindowClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void X11WindowManager::show()
{
    if (!m_window)
        return;
    applySkipTaskbar(true);
    applyBrightness();
    // A window manager that withdraws a window drops its _NET_WM_STATE, and Qt may take that as
    // the window leaving full screen while it is hidden; ask again before mapping it. The window
    // manager may still place it by its own rules when it manages it anew: check afterwards.
    if (m_fullScreen && !(m_window->windowState() & Qt::WindowFullScreen))
        m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
    m_window->show();
    watchCover();
    // Window managers drop _NET_WM_STATE when a window is withdrawn, and read it again only when
    // they manage it anew; tell a window manager that already manages it as well.
    applySkipTaskbar(false);
}

void X11WindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void X11WindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
    // Qt asks as an application, which focus-stealing prevention may refuse for a program that
    // was just woken by a shortcut or a second start; ask as a pager, which is always obeyed.
    if (xcb_connection_t *c = x11::connection();
        c && m_window->testAttribute(Qt::WA_WState_Created))
        x11::requestActivation(c, nativeWindow());
}

bool X11WindowManager::isVisible()
{
    if (!m_window)
        return false;
    xcb_connection_t *c = x11::connection();
    // A window we hid was unmapped by a request that the server carries out before any later
    // one of ours: no need to ask (this is on the way to every capture). A window we showed may
    // have been unmapped behind our back: ask.
    if (!c || !m_window->isVisible())
        return m_window->isVisible();
    if (!m_window->testAttribute(Qt::WA_WState_Created))
        return false;
    return x11::isMapped(c, nativeWindow());
}

void X11WindowManager::setSkipTaskbar(bool skip)
{
    m_skipTaskbar = skip;
    // A hidden window gets its state written by show(), right before it is mapped.
    if (m_window && m_window->isVisible())
        applySkipTaskbar(false);
}

void X11WindowManager::applySkipTaskbar(bool beforeMap)
{
    xcb_connection_t *c = x11::connection();
    if (!m_window || !c)
        return;
    const xcb_window_t window = nativeWindow();
    const std::vector<const char *> atoms { "_NET_WM_STATE_SKIP_TASKBAR" };
    if (beforeMap)
        x11::setStateProperty(c, window, atoms, m_skipTaskbar);
    else
        x11::requestStateChange(c, window, atoms, m_skipTaskbar);
}

void X11WindowManager::setFullScreen(bool fullScreen)
{
    if (!m_window)
        return;
    m_fullScreen = fullScreen;
    const Qt::WindowStates state = m_window->windowState();
    if (!fullScreen) {
        m_requestedBounds.reset();
        m_requestedScreen = nullptr;
        m_coverTimer.stop();
        m_window->setWindowState(state & ~Qt::WindowFullScreen);
        return;
    }

    // The monitor the application named; else where the window was asked to be, or is.
    QScreen *screen = m_requestedScreen;
    const bool moved = !m_requestedScreen.isNull() || m_requestedBounds.has_value();
    if (!screen)
        screen =
            QGuiApplication::screenAt(m_requestedBounds.value_or(m_window->geometry()).center());
    m_requestedScreen = nullptr;
    m_requestedBounds.reset();
    if (!screen)
        screen = screenUnderPointer();
    m_window->winId();
    QWindow *handle = m_window->windowHandle();
    if (!handle || !screen)
        return;
    m_coverScreen = screen;
    if (moved && (state & Qt::WindowFullScreen) && isVisible())
        moveFullScreenWindow(screen);
    handle->setScreen(screen);
    // Without a window manager nobody else sizes a full-screen window.
    m_window->setGeometry(screen->geometry());
    m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
    if (m_window->isVisible())
        watchCover();
}

void X11WindowManager::moveFullScreenWindow(QScreen *screen)
{
    // Window managers keep a full-screen window where it is and ignore moves; leave full screen,
    // move, and enter it again on the new monitor. Qt may believe the window already is where
    // setBounds asked for and would not send the move again, so send it directly.
    xcb_connection_t *c = x11::connection();
    if (!c)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
    x11::moveResize(c, nativeWindow(), nativeGeometry(screen));
    m_window->setGeometry(screen->geometry());
    m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
}

void X11WindowManager::watchCover()
{
    if (!m_fullScreen || !x11::connection())
        return;
    m_coverPollsLeft = kCoverPolls;
    m_coverCorrectionsLeft = kCoverCorrections;
    m_coverSettled = 0;
    m_coverTimer.start();
}

void X11WindowManager::checkCover()
{
    xcb_connection_t *c = x11::connection();
    if (!m_window || !c || !m_fullScreen || !m_coverScreen || !m_window->isVisible() ||
        --m_coverPollsLeft < 0) {
        m_coverTimer.stop();
        return;
    }
    // Where the window really is: Qt hears of a window manager's moves only when the window
    // manager tells the client, which not every one does for windows it manages anew.
    const std::optional<QRect> actual = x11::rootGeometry(c, nativeWindow());
    const QRect wanted = nativeGeometry(m_coverScreen);
    const bool fullScreen = m_window->windowState() & Qt::WindowFullScreen;
    if (actual && fullScreen && sameUpToRounding(*actual, wanted)) {
        if (++m_coverSettled >= 3)
            m_coverTimer.stop();
        return;
    }
    m_coverSettled = 0;
    if (!actual || m_coverCorrectionsLeft-- <= 0) {
        m_coverTimer.stop();
        return;
    }
    if (!fullScreen)
        m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
    else
        moveFullScreenWindow(m_coverScreen);
}

bool X11WindowManager::isFullScreen()
{
    return m_window && (m_window->windowState() & Qt::WindowFullScreen);
}

void X11WindowManager::setWindowFlag(Qt::WindowType flag, bool on)
{
    if (!m_window || m_window->windowFlags().testFlag(flag) == on)
        return;
    QWindow *handle = m_window->windowHandle();
    if (!m_window->testAttribute(Qt::WA_WState_Created) || !handle) {
        m_window->setWindowFlag(flag, on);
        return;
    }
    // QWidget::setWindowFlag() would withdraw the window and replace its native window, which
    // loses our properties and races the window manager; the QWindow updates the hints of the
    // window in place.
    const Qt::WindowFlags flags = m_window->windowFlags().setFlag(flag, on);
    m_window->overrideWindowFlags(flags);
    handle->setFlags(flags);
}

void X11WindowManager::setTitleBarStyle(TitleBarStyle style, bool)
{
    setWindowFlag(Qt::FramelessWindowHint, style == TitleBarStyle::hidden);
}

void X11WindowManager::setSize(const QSizeF &size)
{
    if (m_window)
        m_window->resize(qRound(size.width()), qRound(size.height()));
}

void X11WindowManager::setBounds(const QRectF &bounds)
{
    if (!m_window)
        return;
    const QRect rect(qRound(bounds.x()), qRound(bounds.y()), qRound(bounds.width()),
                     qRound(bounds.height()));
    // Also where a following setFullScreen should put the window: Qt's idea of the geometry of
    // a full-screen window is what the window manager made of it, not what was asked for.
    m_requestedBounds = rect;
    m_window->setGeometry(rect);
}

QRectF X11WindowManager::bounds()
{
    return m_window ? QRectF(m_window->geometry()) : QRectF();
}

MonitorGeometry X11WindowManager::monitorGeometry(const QRect &physicalRect)
{
    const QScreen *screen = screenForPhysical(physicalRect);
    return MonitorGeometry(physicalRect, screen ? screen->devicePixelRatio() : devicePixelRatio());
}

void X11WindowManager::setCoverMonitor(const MonitorGeometry &monitor)
{
    m_requestedBounds.reset();
    m_requestedScreen = screenForPhysical(monitor.physicalRect());
    if (m_window && m_requestedScreen)
        m_window->setGeometry(m_requestedScreen->geometry());
}

void X11WindowManager::centerOnCursorScreen()
{
    QScreen *screen = screenUnderPointer();
    if (!m_window || !screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = m_window->size();
    m_window->setGeometry(area.x() + (area.width() - size.width()) / 2,
                          area.y() + (area.height() - size.height()) / 2, size.width(),
                          size.height());
}

void X11WindowManager::setBrightness(Brightness brightness)
{
    m_brightness = brightness;
    applyBrightness();
}

void X11WindowManager::applyBrightness()
{
    xcb_connection_t *c = x11::connection();
    if (!m_window || !c || !m_brightness)
        return;
    x11::setUtf8Property(c, nativeWindow(), "_GTK_THEME_VARIANT",
                         *m_brightness == Brightness::dark ? "dark" : "light");
}

void X11WindowManager::setAlwaysOnTop(bool onTop)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void X11WindowManager::setBackgroundColor(const QColor &color)
{
    if (!m_window)
        return;
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, color);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(color.alpha() == 255);
    // Only takes effect before the native window exists: X picks a window's visual at creation.
    if (color.alpha() < 255 && !m_window->testAttribute(Qt::WA_WState_Created))
        m_window->setAttribute(Qt::WA_TranslucentBackground, true);
}

double X11WindowManager::devicePixelRatio()
{
    if (m_window)
        return m_window->devicePixelRatio();
    QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->devicePixelRatio() : 1.0;
}

} // namespace pictarra::plugins
