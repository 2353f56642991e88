/*
 * Maps each method name arriving on the channel to an action on the ScreenRecorder or the host
 * window, and replies before returning. Click-through runs beside the recording: setClickThrough
 * stores the hit rectangles, and a timer then compares the pointer with them and switches the
 * window's input transparency. Polling is needed because a window that passes input on gets no
 * mouse events that would tell it the pointer is back. Pointer and rectangles are both in screen
 * pixels, so they compare directly.
 */
#include "host/recorder/recorder_handler.h"

#include "host/recorder/audio_devices.h"
#include "host/recorder/channel_arguments.h"
#include "host/recorder/failure_text.h"

#include <QGuiApplication>

namespace pictarra::recorder {

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResult;

// About 33 checks a second; up to one interval can pass before a pointer entering a hit rectangle
// makes the window take clicks again.
constexpr int kPollMilliseconds = 30;

MethodResult ExpectedAMap()
{
    return MethodResult::error("bad_args", std::string("Expected a map"));
}

} // namespace

RecorderHandler::RecorderHandler(engine::BinaryMessenger &messenger,
                                 std::unique_ptr<RecorderWindow> hostWindow,
                                 const std::string &channelName)
    : window(std::move(hostWindow))
    , channel(std::make_unique<engine::MethodChannel>(messenger, channelName))
    , recorder(std::make_unique<ScreenRecorder>())
{
    pollTimer.setInterval(kPollMilliseconds);
    connect(&pollTimer, &QTimer::timeout, this, &RecorderHandler::PollClickThrough);
    channel->setMethodCallHandler(
        [this](const engine::MethodCall &call, engine::MethodChannel::Reply reply) {
            HandleMethodCall(call, std::move(reply));
        },
        this);
}

RecorderHandler::~RecorderHandler()
{
    pollTimer.stop();
    // The last poll may have left the window transparent, and with the timer stopped nothing else
    // would make it take input again.
    if (window) {
        window->SetInputTransparent(false);
    }
    // The failure text is dropped, as there is no call left to answer with it.
    recorder->Stop();
    hitRects.clear();
    recorder.reset();
    channel.reset();
}

WindowMetrics RecorderHandler::Metrics() const
{
    return window ? window->Metrics() : WindowMetrics {};
}

void RecorderHandler::HandleMethodCall(const engine::MethodCall &call,
                                       engine::MethodChannel::Reply reply)
{
    const std::string &method = call.method;
    // Null when the call carries no map. Only the methods that need arguments check for it, so
    // pause, resume, stop and listAudioDevices accept anything.
    const auto *arguments = call.arguments.getIf<EncodableMap>();

    if (method == "start") {
        if (!arguments) {
            reply(ExpectedAMap());
            return;
        }
        // The capture reads the X server, which shows a Wayland desktop black or not at all: a
        // black video is worse than none.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            reply(MethodResult::error("start_failed", texts::notOnWayland));
            return;
        }
        const RecordingRequest request = DecodeRecordingRequest(*arguments, Metrics());
        // Set before Start, so that it already applies when the first frame is taken.
        if (window) {
            window->SetExcludedFromCapture(true);
        }
        StartInfo info;
        // An empty text means success; only then are the size and codec in info sent back.
        const std::string failure = recorder->Start(request, info);
        if (!failure.empty()) {
            if (window) {
                window->SetExcludedFromCapture(false);
            }
            reply(MethodResult::error("start_failed", failure));
            return;
        }
        reply(MethodResult::success(EncodableMap {
            { "width", EncodableValue(int32_t(info.width)) },
            { "height", EncodableValue(int32_t(info.height)) },
            { "codec", EncodableValue(info.codecName) },
        }));
    } else if (method == "pause") {
        recorder->Pause();
        reply(MethodResult::success());
    } else if (method == "resume") {
        recorder->Resume();
        reply(MethodResult::success());
    } else if (method == "stop") {
        // Has to be read before Stop. It separates the end of a real recording, which is answered
        // with frame counts, from a stop with nothing running, which succeeds without a value.
        const bool wasRecording = recorder->IsRecording();
        const std::string failure = recorder->Stop();
        if (window) {
            window->SetExcludedFromCapture(false);
        }
        if (!failure.empty()) {
            reply(MethodResult::error("stop_failed", failure));
        } else if (wasRecording) {
            // What became of the frames, so that a caller can tell a smooth file from one with
            // frames missing.
            const ScreenRecorder::Statistics statistics = recorder->LastStatistics();
            EncodableMap frames {
                { "framesWritten", EncodableValue::integer(int64_t(statistics.framesWritten)) },
                { "framesDropped", EncodableValue::integer(int64_t(statistics.framesDropped)) },
            };
            // A negative value means there is nothing to report, and the key is left out. Zero is
            // a valid value and is sent.
            if (statistics.fasterEncoderFrom >= 0) {
                frames.emplace("fasterEncoderFrom", EncodableValue(statistics.fasterEncoderFrom));
            }
            reply(MethodResult::success(std::move(frames)));
        } else {
            reply(MethodResult::success());
        }
    } else if (method == "setOverlay") {
        if (!arguments) {
            reply(ExpectedAMap());
            return;
        }
        OverlayImage overlay = DecodeOverlay(*arguments);
        // Only the pixels are moved out of the overlay; its width and height can still be read in
        // the same call.
        recorder->SetOverlay(std::move(overlay.pixels), overlay.width, overlay.height);
        reply(MethodResult::success());
    } else if (method == "listAudioDevices") {
        EncodableList devices;
        for (const AudioEndpointEntry &entry : ListAudioDevices()) {
            devices.emplace_back(EncodableMap {
                { "id", EncodableValue(entry.id) },
                { "name", EncodableValue(entry.name) },
                { "output", EncodableValue(entry.output) },
                { "default", EncodableValue(entry.isDefault) },
            });
        }
        reply(MethodResult::success(std::move(devices)));
    } else if (method == "setClickThrough") {
        if (!arguments) {
            reply(ExpectedAMap());
            return;
        }
        // Both fields are replaced before the enabling call, because that one polls at once and
        // has to see the new values. They are stored even when enabled is false.
        captureAll = ReadBool(*arguments, "captureAll", false);
        // Converted with the window's metrics of this moment and not recomputed by the poll, so
        // after a move or a change of scale the caller has to send the rectangles again.
        hitRects = DecodeHitRects(*arguments, Metrics());
        SetClickThroughEnabled(ReadBool(*arguments, "enabled", false));
        reply(MethodResult::success());
    } else {
        reply(MethodResult::notImplemented());
    }
}

void RecorderHandler::SetClickThroughEnabled(bool enabled)
{
    if (enabled) {
        // Starting an active timer would begin its interval anew, so calls arriving faster than
        // every 30 ms would keep putting off the tick.
        if (!pollTimer.isActive()) {
            pollTimer.start();
        }
        // Applies the new rectangles now instead of at the next tick.
        PollClickThrough();
    } else {
        pollTimer.stop();
        if (window) {
            window->SetInputTransparent(false);
        }
    }
}

void RecorderHandler::PollClickThrough()
{
    if (!window) {
        return;
    }
    // With captureAll the window counts as hit everywhere, and the pointer need not be queried. A
    // pointer that cannot be read counts as outside, so the window lets input through.
    bool inside = captureAll;
    if (!inside) {
        if (const auto pointer = window->Pointer()) {
            for (const ScreenRect &rect : hitRects) {
                if (rect.Contains(pointer->x, pointer->y)) {
                    inside = true;
                    break;
                }
            }
        }
    }
    // The window is asked for its state instead of a remembered flag, so a change made elsewhere
    // is put right at the next tick.
    const bool transparent = window->IsInputTransparent();
    if (transparent && inside) {
        window->SetInputTransparent(false);
    } else if (!transparent && !inside) {
        window->SetInputTransparent(true);
    }
}

} // namespace pictarra::recorder
