/*
 * Turns a recording request and the monitor layout into the figures the recorder sets itself up
 * with. ChooseMonitor picks a monitor, whose rectangle then goes to PlanRecording, which clips the
 * wanted area to it and derives the crop, video size, codec and rates. The order inside
 * PlanRecording matters: the video size decides the codec, and size, frame rate and codec together
 * decide the bitrate. No state is kept between calls, and a refusal comes back as text in place of
 * a plan.
 */
#include "host/recorder/recording_plan.h"

#include "host/recorder/failure_text.h"

#include <algorithm>
#include <limits>

namespace pictarra::recorder {

namespace {

// Applies to the captured pixels after rounding down to even: a side of 65 becomes 64 and passes,
// 63 becomes 62 and is refused.
constexpr int32_t kMinimumSide = 64;

int64_t OverlapArea(const ScreenRect &a, const ScreenRect &b)
{
    const ScreenRect common = Intersect(a, b);
    return common.IsEmpty() ? 0 : common.Width() * common.Height();
}

// Squared distance between two rectangles (0 when they touch or overlap).
int64_t DistanceSquared(const ScreenRect &a, const ScreenRect &b)
{
    // Gap between two intervals on one axis: 0..1920 and 2000..2100 are 80 apart, while touching
    // or overlapping ones give 0.
    const auto gap = [](int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2) -> int64_t {
        if (hi1 < lo2) {
            return lo2 - hi1;
        }
        if (hi2 < lo1) {
            return lo1 - hi2;
        }
        return 0;
    };
    const int64_t dx = gap(a.left, a.right, b.left, b.right);
    const int64_t dy = gap(a.top, a.bottom, b.top, b.bottom);
    return dx * dx + dy * dy;
}

} // namespace

std::optional<Monitor> ChooseMonitor(const std::vector<Monitor> &monitors, ScreenPoint pointer,
                                     const RecordingRequest &request)
{
    if (monitors.empty()) {
        return std::nullopt;
    }
    if (request.monitorAtCursor) {
        for (const Monitor &m : monitors) {
            if (m.rect.Contains(pointer.x, pointer.y)) {
                return m;
            }
        }
        const auto primary = std::find_if(monitors.begin(), monitors.end(),
                                          [](const Monitor &m) { return m.primary; });
        return primary != monitors.end() ? *primary : monitors.front();
    }
    const Monitor *best = nullptr;
    int64_t bestArea = 0;
    for (const Monitor &m : monitors) {
        // The strict comparison leaves out monitors without overlap and keeps the earlier one on a
        // tie.
        if (const int64_t area = OverlapArea(m.rect, request.area); area > bestArea) {
            best = &m;
            bestArea = area;
        }
    }
    if (best) {
        return *best;
    }
    // Reached when the area overlaps no monitor. The nearest one is still returned, so that
    // PlanRecording can answer with its off-screen text.
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (const Monitor &m : monitors) {
        if (const int64_t d = DistanceSquared(m.rect, request.area); d < bestDistance) {
            best = &m;
            bestDistance = d;
        }
    }
    return *best;
}

int32_t ClampFps(int32_t fps)
{
    // The lower bound also keeps PlanRecording from dividing by zero when it computes the frame
    // duration.
    return std::clamp(fps, 1, 120);
}

bool IsLargeVideo(uint32_t width, uint32_t height)
{
    return width > 4096 || height > 4096 || uint64_t(width) * height > 4096ull * 2304ull;
}

int64_t ChooseBitrate(int32_t bitrateKbps, uint32_t width, uint32_t height, int32_t fps, bool hevc)
{
    if (bitrateKbps > 0) {
        return int64_t(bitrateKbps) * 1000;
    }
    // 1920 x 1080 at 60 fps gives 14,929,920 bit/s for H.264 and 9,953,280 for H.265. The limits
    // apply to this estimate only, not to a requested rate.
    const double x = double(height) * double(width) * double(fps) * (hevc ? 0.08 : 0.12);
    return static_cast<int64_t>(std::clamp(x, 4'000'000.0, 200'000'000.0));
}

std::variant<RecordingPlan, std::string> PlanRecording(const RecordingRequest &request,
                                                       const ScreenRect &monitor)
{
    RecordingPlan plan;
    plan.monitor = monitor;

    const ScreenRect wanted = request.monitorAtCursor ? monitor : request.area;
    plan.visible = Intersect(wanted, monitor);
    if (plan.visible.IsEmpty()) {
        const ScreenRect &a = request.area;
        return OffScreen(a.left, a.top, a.right, a.bottom);
    }

    // Encoders want even sizes: an odd last column or row is left out.
    const int64_t w = plan.visible.Width() & ~int64_t(1);
    const int64_t h = plan.visible.Height() & ~int64_t(1);
    if (w < kMinimumSide || h < kMinimumSide) {
        return std::string(texts::tooSmall);
    }
    plan.captureWidth = uint32_t(w);
    plan.captureHeight = uint32_t(h);
    // Relative to the monitor's corner: an area starting at 2000 on a monitor starting at 1920
    // gets 80. CaptureRect adds the corner back.
    plan.cropBox.left = plan.visible.left - monitor.left;
    plan.cropBox.top = plan.visible.top - monitor.top;
    plan.cropBox.right = plan.cropBox.left + int32_t(w);
    plan.cropBox.bottom = plan.cropBox.top + int32_t(h);

    if (request.outputHeight <= 0) {
        plan.width = plan.captureWidth;
        plan.height = plan.captureHeight;
        plan.scaling = false;
    } else {
        plan.height = uint32_t(request.outputHeight) & ~1u;
        // Rounded to the nearest pixel, then down to even: 1366 x 768 at height 720 gives 1281,
        // then 1280.
        const double scaled = double(plan.height) * double(w) / double(h) + 0.5;
        // Far beyond 8K either way; held so the limit check below still sees it.
        plan.width = uint32_t(std::min(scaled, 4294967294.0)) & ~1u;
        plan.scaling = !(plan.width == plan.captureWidth && plan.height == plan.captureHeight);
    }

    plan.fps = ClampFps(request.fps);
    plan.frameDuration = 10'000'000 / plan.fps;

    const bool large = IsLargeVideo(plan.width, plan.height);
    plan.hevc = request.codec == VideoCodec::Hevc || (request.codec == VideoCodec::Auto && large);
    // Only an explicit H.264 request gets here, because Auto has already switched to H.265 for a
    // large video.
    if (!plan.hevc && large) {
        return std::string(texts::h264Above4K);
    }
    if (plan.width > 8192 || plan.height > 8192) {
        return std::string(texts::above8K);
    }
    plan.codecName = plan.hevc ? "H.265" : "H.264";

    // ScreenRecorder indexes fixed arrays of maxBuffers (6) entries with this count, so it must
    // not grow beyond that.
    plan.bufferCount = uint64_t(plan.width) * plan.height > 3840ull * 2160ull ? 4 : 6;
    plan.bitrate = ChooseBitrate(request.bitrateKbps, plan.width, plan.height, plan.fps, plan.hevc);
    plan.rateControl = request.rateControl;
    plan.quality = std::clamp(request.quality, 1, 100);
    // Counted in frames: 2 seconds at 30 fps make 60.
    plan.gopSize = std::clamp(request.keyframeSeconds, 1, 10) * plan.fps;
    return plan;
}

} // namespace pictarra::recorder
