#pragma once

#include "plugins/screen/screen_grabber.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <functional>

namespace pictarra::plugins {

// Grabs through the desktop's Screenshot portal, the one way a Wayland client may read other
// windows' pixels. The portal hands back one picture of every monitor; each grab cuts one
// monitor out of it at that monitor's own resolution.
//
// Monitor rectangles are in the convention of the rest of the program: a monitor's logical
// top-left corner with its size in physical pixels.
class PortalScreenGrabber final : public QObject, public ScreenGrabber
{
    Q_OBJECT
public:
    // `parentWindow` names the window the desktop may put its dialog over ("wayland:HANDLE",
    // "x11:XID"); empty when there is none to name.
    explicit PortalScreenGrabber(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

    void setParentWindow(std::function<QString()> parentWindow);

    bool ensureAccess() override;
    // Wayland tells no client where the pointer is outside its own windows: the monitor of the
    // pointer's last known position, else the primary one.
    std::optional<ScreenRect> monitorRectAtCursor() override;
    QRect primaryMonitorRect() override;
    // Only through grabLater(): a portal never answers at once.
    std::optional<QImage> grab(const QRect &area) override;
    QCoro::Task<GrabResult> grabLater(QRect area) override;
    // With more than one monitor: one request, every monitor cut out of its one picture.
    bool freezesEveryMonitor() const override;
    QCoro::Task<EveryMonitorResult> grabEveryMonitor() override;

    // Why a request the portal answered with this response code gave no picture.
    static QString reasonFor(uint response);

private:
    struct Answer
    {
        QString path; // the picture's file; empty on failure
        QString error;
    };
    // One Screenshot request, up to the file the desktop wrote.
    QCoro::Task<Answer> requestPicture();

    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
    std::function<QString()> m_parentWindow;
};

} // namespace pictarra::plugins
