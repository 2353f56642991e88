#pragma once

#include "plugins/window_manager/window_manager.h"

#include <QObject>
#include <QPointer>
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
    void applySkipTaskbar(bool beforeMap);
    void applyBrightness();

    QPointer<QWidget> m_window;
    std::vector<WindowListener *> m_listeners;
    bool m_preventClose = false;
    bool m_skipTaskbar = false;
    std::optional<Brightness> m_brightness;
};

} // namespace pictarra::plugins
