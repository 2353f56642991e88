#pragma once

#include <QCoroTask>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace pictarra::plugins {

// A rectangle of the virtual desktop in physical pixels; left/top may be negative.
struct ScreenRect
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    friend bool operator==(const ScreenRect &, const ScreenRect &) = default;
};

// A grab that may take a while: the picture, or why there is none (empty when the display
// server just gave nothing back).
struct GrabResult
{
    std::optional<QImage> image;
    QString error;
    // The picture is Format_RGB32 with every padding byte 0xFF already (the back end made it so
    // off the UI thread): nobody needs to go over its pixels again.
    bool opaque = false;
};

// One monitor of a grab of every monitor at once: its rectangle (the program's convention, see
// the grabber) and its pixels at its own physical size.
struct MonitorPicture
{
    QRect monitor;
    QImage image;
    // As GrabResult::opaque.
    bool opaque = false;
};

struct EveryMonitorResult
{
    std::vector<MonitorPicture> monitors;
    QString error;
};

// Raw access to the screen's pixels and monitor layout, in physical pixels.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    virtual bool ensureAccess() = 0;
    // The whole monitor (not the work area) holding the pointer; none when unreadable.
    virtual std::optional<ScreenRect> monitorRectAtCursor() = 0;
    // The primary monitor (the first one when none is marked primary), for grabs without a
    // rectangle; empty when the monitors cannot be read.
    virtual QRect primaryMonitorRect() = 0;
    // Copies `area` of the root window. The result is Format_RGB32 (row 0 on top); the padding
    // byte may be anything. None when the server refuses the request.
    virtual std::optional<QImage> grab(const QRect &area) = 0;
    // Gets ready for grabs of `area` ahead of time, while nobody waits for one; nothing where
    // there is nothing to prepare.
    virtual void prepare(const QRect &) { }
    // The same as grab() for back ends that have to ask someone else for the pixels (a desktop
    // portal) and so answer later.
    virtual QCoro::Task<GrabResult> grabLater(QRect area)
    {
        co_return GrabResult { grab(area), {} };
    }
    // True where the program cannot tell which monitor the user means (no global pointer
    // position) and so freezes all of them at once; then grabEveryMonitor() is what to call.
    virtual bool freezesEveryMonitor() const { return false; }
    virtual QCoro::Task<EveryMonitorResult> grabEveryMonitor() { co_return EveryMonitorResult {}; }
};

} // namespace pictarra::plugins
