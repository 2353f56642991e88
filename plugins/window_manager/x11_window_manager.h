#pragma once

#include "plugins/window_manager/window_manager.h"

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace pictarra::plugins {

// Drives the host's top-level widget. Where the window manager needs more than Qt offers
// (taskbar entry, dark title bar, forced activation, the real map state) it talks EWMH over
// Qt's own X connection; without X those parts quietly fall back to what Qt knows.
class X11WindowManager final : public QObject, public WindowManager
{
public:
    explicit X11WindowManager(QWidget *hostWindow);
    ~X11WindowManager() override;

    void addListener(WindowListener *listener) override;
    void removeListener(WindowListener *listener) override;
    void waitUntilReadyToShow(const Options &options) override;
    void setPreventClose(bool prevent) override;
    void show() override;
    void hide() override;
    void focus() override;
    bool isVisible() override;
    void setSkipTaskbar(bool skip) override;
    void setFullScreen(bool fullScreen) override;
    bool isFullScreen() override;
    void setTitleBarStyle(TitleBarStyle style, bool windowButtonVisible) override;
    void setSize(const QSizeF &size) override;
    void setBounds(const QRectF &bounds) override;
    QRectF bounds() override;
    MonitorGeometry monitorGeometry(const QRect &physicalRect) override;
    void setCoverMonitor(const MonitorGeometry &monitor) override;
    void centerOnCursorScreen() override;
    void setBrightness(Brightness brightness) override;
    void setAlwaysOnTop(bool onTop) override;
    void setBackgroundColor(const QColor &color) override;
    double devicePixelRatio() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    xcb_window_t nativeWindow() const;
    void setWindowFlag(Qt::WindowType flag, bool on);
    void moveFullScreenWindow(QScreen *screen);
    void watchCover();
    void checkCover();
    void applySkipTaskbar(bool beforeMap);
    void applyBrightness();

    QPointer<QWidget> m_window;
    std::vector<WindowListener *> m_listeners;
    bool m_preventClose = false;
    bool m_skipTaskbar = false;
    std::optional<Brightness> m_brightness;
    bool m_fullScreen = false;
    // The monitor a full-screen window is meant to cover; for a while after showing it, the
    // window is put back there when the window manager placed it elsewhere.
    QPointer<QScreen> m_coverScreen;
    QTimer m_coverTimer;
    int m_coverPollsLeft = 0;
    int m_coverCorrectionsLeft = 0;
    int m_coverSettled = 0;
    std::optional<QRect> m_requestedBounds;
    // The monitor the next setFullScreen(true) covers, when the application named one.
    QPointer<QScreen> m_requestedScreen;
};

} // namespace pictarra::plugins
