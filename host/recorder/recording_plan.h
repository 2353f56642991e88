#pragma once

// The checks and sizes of a recording's set-up, as pure functions of the request and the monitors.

#include "host/recorder/recording_request.h"
#include "host/recorder/screen_rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pictarra::recorder {

struct Monitor
{
    ScreenRect rect;
    bool primary = false;
};

// The monitor to record: with monitorAtCursor the one under the pointer (else the primary one),
// otherwise the one sharing the most area with the requested area (else the nearest one).
std::optional<Monitor> ChooseMonitor(const std::vector<Monitor> &monitors, ScreenPoint pointer,
                                     const RecordingRequest &request);

struct RecordingPlan
{
    ScreenRect monitor;
    // The wanted area within the monitor, in screen pixels: the border goes around it.
    ScreenRect visible;
    // The recorded pixels within the monitor (even width and height), relative to its corner.
    ScreenRect cropBox;
    uint32_t captureWidth = 0;
    uint32_t captureHeight = 0;
    uint32_t width = 0; // video size
    uint32_t height = 0;
    bool scaling = false;
    int32_t fps = 30;
    int64_t frameDuration = 333333; // 100 ns units
    bool hevc = false;
    const char *codecName = "H.264";
    int64_t bitrate = 0; // bits per second
    RateControl rateControl = RateControl::Vbr;
    int32_t quality = 70;
    int32_t gopSize = 60;
    int32_t bufferCount = 6;

    // The recorded pixels in screen coordinates.
    ScreenRect CaptureRect() const
    {
        return { monitor.left + cropBox.left, monitor.top + cropBox.top,
                 monitor.left + cropBox.right, monitor.top + cropBox.bottom };
    }
};

// The plan, or the text explaining why the request cannot be recorded on that monitor.
std::variant<RecordingPlan, std::string> PlanRecording(const RecordingRequest &request,
                                                       const ScreenRect &monitor);

int32_t ClampFps(int32_t fps);
// Bits per second: the requested kbit/s, or a size-, rate- and codec-based choice.
int64_t ChooseBitrate(int32_t bitrateKbps, uint32_t width, uint32_t height, int32_t fps, bool hevc);
// True above 4K: wider or taller than 4096, or more pixels than 4096 x 2304.
bool IsLargeVideo(uint32_t width, uint32_t height);

} // namespace pictarra::recorder
