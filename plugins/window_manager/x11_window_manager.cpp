#include "plugins/window_manager/x11_window_manager.h"

#include "plugins/x11/ewmh.h"
#include "plugins/x11/xcb_util.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace pictarra::plugins {

namespace {

QScreen *screenUnderPointer()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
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
    m_window->show();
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
    if (!c)
        return m_window->isVisible();
    if (!m_window->testAttribute(Qt::WA_WState_Created))
        return false;
    return x11::isMapped(c, nativeWindow());
}

void X11WindowManager::setSkipTaskbar(bool skip)
{
    m_skipTaskbar = skip;
    if (m_window && m_window->isVisible())
        applySkipTaskbar(false);
    else
        applySkipTaskbar(true);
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
    if (fullScreen) {
        const QRect geometry = m_window->geometry();
        QScreen *screen = QGuiApplication::screenAt(geometry.center());
        if (!screen)
            screen = screenUnderPointer();
        m_window->winId();
        if (QWindow *handle = m_window->windowHandle(); handle && screen) {
            handle->setScreen(screen);
            // Without a window manager nobody else sizes a full-screen window.
            m_window->setGeometry(screen->geometry());
        }
        m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
    } else {
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
    }
}

bool X11WindowManager::isFullScreen()
{
    return m_window && (m_window->windowState() & Qt::WindowFullScreen);
}

void X11WindowManager::setWindowFlag(Qt::WindowType flag, bool on)
{
    if (!m_window || m_window->windowFlags().testFlag(flag) == on)
        return;
    const bool wasVisible = m_window->isVisible();
    m_window->setWindowFlag(flag, on);
    // Qt withdraws the window for new flags and may replace the native window, which then has
    // none of our properties.
    if (wasVisible && !m_window->isVisible()) {
        show();
    } else if (wasVisible) {
        applySkipTaskbar(true);
        applySkipTaskbar(false);
    }
    applyBrightness();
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
    m_window->setGeometry(qRound(bounds.x()), qRound(bounds.y()), qRound(bounds.width()),
                          qRound(bounds.height()));
}

QRectF X11WindowManager::bounds()
{
    return m_window ? QRectF(m_window->geometry()) : QRectF();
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
