#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/recorder/recorder_window.h"
#include "host/recorder/screen_recorder.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace pictarra::recorder {

// The native end of the "pictarra/recorder" channel: decodes each call, drives the one
// ScreenRecorder and the host window's click-through, and answers every call exactly once.
// Lives on the host's UI thread.
class RecorderHandler : public QObject
{
    Q_OBJECT
public:
    // Without a window (the command-line recorder), logical coordinates are screen pixels and
    // click-through has nothing to act on. The program's loader forwards to it on a channel of
    // its own.
    RecorderHandler(engine::BinaryMessenger &messenger, std::unique_ptr<RecorderWindow> window,
                    const std::string &channelName = "pictarra/recorder");
    ~RecorderHandler() override;

    void HandleMethodCall(const engine::MethodCall &call, engine::MethodChannel::Reply reply);

    const ScreenRecorder &Recorder() const { return *recorder; }
    ScreenRecorder &Recorder() { return *recorder; }
    const std::vector<ScreenRect> &HitRects() const { return hitRects; }
    bool CaptureAll() const { return captureAll; }
    bool IsPolling() const { return pollTimer.isActive(); }

    // Starts or stops following the pointer with the window's input transparency.
    void SetClickThroughEnabled(bool enabled);
    // Lets input through unless the pointer is over a hit rectangle (or captureAll is set);
    // changes the window only when the state has to change.
    void PollClickThrough();

private:
    WindowMetrics Metrics() const;

    std::unique_ptr<RecorderWindow> window;
    std::unique_ptr<engine::MethodChannel> channel;
    std::unique_ptr<ScreenRecorder> recorder;
    std::vector<ScreenRect> hitRects;
    bool captureAll = false;
    QTimer pollTimer;
};

} // namespace pictarra::recorder
