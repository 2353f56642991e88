#pragma once

#include "plugins/screen/screen_grabber.h"

#include <QCoroTask>
#include <QImage>

#include <optional>
#include <vector>

namespace pictarra::app {

// Freezes the screen for the capture editor: the monitor under the pointer and its pixels, in
// physical pixels, always fully opaque.
// One monitor frozen with the others: its rectangle as monitorRectAtCursor gives it, its pixels.
struct FrozenMonitor
{
    plugins::ScreenRect rect;
    QImage image;
};

class CaptureService
{
public:
    explicit CaptureService(plugins::ScreenGrabber &grabber);

    QCoro::Task<bool> ensureScreenCaptureAccess();
    // The whole monitor holding the pointer; none when the pointer or the monitors are unknown.
    std::optional<plugins::ScreenRect> monitorRectAtCursor();
    // The pixels of `rect` (of the primary monitor without one); none for an empty area or when
    // the display server refuses.
    QCoro::Task<std::optional<QImage>> captureWindows(std::optional<plugins::ScreenRect> rect);
    // Whether a capture freezes every monitor at once, for the user to pick one by pressing on
    // it: where the pointer's monitor cannot be known and there is more than one.
    bool freezesEveryMonitor() const;
    // Every monitor from one grab, each as captureWindows would give it; none when the display
    // server refuses (lastError says why).
    QCoro::Task<std::optional<std::vector<FrozenMonitor>>> captureEveryMonitor();
    // Why the last captureWindows gave no picture, for the user; empty when there is nothing to
    // say (it gave one, or the display server gave no reason).
    const QString &lastError() const { return m_lastError; }

    // Readies the grab of the monitor under the pointer (the primary one when that is unknown),
    // so that the first capture is as quick as later ones; for when the program is idle.
    void prepareCapture();

    // The integer area a rectangle grabs: edges rounded to nearest, halves away from zero.
    static QRect grabArea(const plugins::ScreenRect &rect);

private:
    plugins::ScreenGrabber &m_grabber;
    QString m_lastError;
};

} // namespace pictarra::app
