#pragma once

#include "plugins/screen/monitor_geometry.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

namespace pictarra::plugins {

enum class TitleBarStyle { normal, hidden };
enum class Brightness { light, dark };

// Events the window raises towards the application.
class WindowListener
{
public:
    virtual ~WindowListener() = default;
    // Raised instead of closing while close prevention is on (title bar close, Alt+F4, WM close).
    virtual void onWindowClose() = 0;
};

// The application's single top-level window, driven on the application's request.
// All geometry is in logical pixels of the virtual desktop unless stated otherwise.
class WindowManager
{
public:
    virtual ~WindowManager() = default;

    virtual void addListener(WindowListener *listener) = 0;
    virtual void removeListener(WindowListener *listener) = 0;

    // Title, size, title bar style, skip-taskbar; leaves full screen / maximised / minimised.
    // Never shows the window.
    struct Options
    {
        QString title;
        QSizeF size;
        bool center = true;
        bool skipTaskbar = true;
    };
    virtual void waitUntilReadyToShow(const Options &options) = 0;

    virtual void setPreventClose(bool prevent) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    // What the display server reports right now (a hide completes asynchronously there).
    virtual bool isVisible() = 0;

    virtual void setSkipTaskbar(bool skip) = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual bool isFullScreen() = 0;
    virtual void setTitleBarStyle(TitleBarStyle style, bool windowButtonVisible) = 0;
    virtual void setSize(const QSizeF &size) = 0;
    virtual void setBounds(const QRectF &bounds) = 0;
    virtual QRectF bounds() = 0;
    // The monitor with this rectangle in physical pixels of the virtual desktop, with the scale
    // the window is drawn at there. A rectangle that is no monitor's gets the scale of the
    // monitor holding its centre.
    virtual MonitorGeometry monitorGeometry(const QRect &physicalRect) = 0;
    // The monitor that the next setFullScreen(true) covers, named by its physical rectangle.
    virtual void setCoverMonitor(const MonitorGeometry &monitor) = 0;
    // Centres the window in the work area of the monitor under the pointer (primary when none).
    virtual void centerOnCursorScreen() = 0;
    virtual void setBrightness(Brightness brightness) = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void setBackgroundColor(const QColor &color) = 0;
    // Device-pixel ratio of the application's first view.
    virtual double devicePixelRatio() = 0;
};

} // namespace pictarra::plugins
