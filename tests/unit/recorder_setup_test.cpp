// Recording set-up as pure decisions: monitor, area, sizes, codec, limits, bitrate, frame rate.

#include "host/recorder/recording_plan.h"

#include <gtest/gtest.h>

using namespace pictarra::recorder;

namespace {

// The areas planned against this default monitor all fit inside it, so those tests see no cutting
// at a monitor edge.
const ScreenRect kMonitor8K { 0, 0, 8192, 8192 };

// Rectangles are left, top, right, bottom, not x, y, width, height: { 1920, 0, 3841, 1081 } is
// 1921 wide. Fields not set here keep RecordingRequest's own defaults.
RecordingRequest areaRequest(ScreenRect area, VideoCodec codec = VideoCodec::Auto,
                             int32_t outputHeight = 0)
{
    RecordingRequest request;
    request.area = area;
    request.codec = codec;
    request.outputHeight = outputHeight;
    return request;
}

// PlanRecording returns either a plan or a failure text. A failure is reported without ending the
// test, and an empty plan goes back so that the caller's expectations still run instead of
// std::get throwing.
RecordingPlan planned(const RecordingRequest &request, const ScreenRect &monitor = kMonitor8K)
{
    auto result = PlanRecording(request, monitor);
    if (auto *failure = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *failure;
        return {};
    }
    return std::get<RecordingPlan>(result);
}

// The counterpart of planned(): an unexpected success becomes a placeholder text, so the
// comparison fails with a readable message.
std::string failure(const RecordingRequest &request, const ScreenRect &monitor = kMonitor8K)
{
    auto result = PlanRecording(request, monitor);
    const auto *text = std::get_if<std::string>(&result);
    return text ? *text : std::string("(no failure)");
}

} // namespace

TEST(RecorderSetUp, SizesAreEvenAndTheOddLastColumnAndRowAreLeftOut)
{
    const ScreenRect monitor { 1920, 0, 3840, 1080 };
    // This monitor is large enough not to cut the area, so only the rounding shows: 1921 x 1081
    // becomes 1920 x 1080.
    const RecordingPlan plan = planned(areaRequest({ 1920, 0, 3841, 1081 }), { 0, 0, 8000, 4000 });
    EXPECT_EQ(plan.width, 1920u);
    EXPECT_EQ(plan.height, 1080u);

    // An area reaching past the monitor is cut to it; the crop box is relative to the monitor.
    const RecordingPlan cut = planned(areaRequest({ 3000, 500, 4001, 1601 }), monitor);
    // The right edge drops from 4001 to 3840 and the bottom from 1601 to 1080. Taking off the
    // monitor's left edge, 1920, turns x 3000..3840 into 1080..1920 in the crop box, and
    // CaptureRect() adds it back.
    EXPECT_EQ(cut.visible, (ScreenRect { 3000, 500, 3840, 1080 }));
    EXPECT_EQ(cut.cropBox, (ScreenRect { 1080, 500, 1920, 1080 }));
    EXPECT_EQ(cut.CaptureRect(), (ScreenRect { 3000, 500, 3840, 1080 }));

    const RecordingPlan odd = planned(areaRequest({ 101, 51, 300, 200 }), { 0, 0, 1920, 1080 });
    // The visible area keeps its odd 199 x 149 size; only the crop box loses the last column and
    // row. Its origin may stay odd, since just the size has to be even. Dropping that pixel does
    // not count as scaling.
    EXPECT_EQ(odd.visible, (ScreenRect { 101, 51, 300, 200 }));
    EXPECT_EQ(odd.cropBox, (ScreenRect { 101, 51, 299, 199 }));
    EXPECT_EQ(odd.width, 198u);
    EXPECT_EQ(odd.height, 148u);
    EXPECT_FALSE(odd.scaling);
}

TEST(RecorderSetUp, AreasTooSmallOrOffScreenAreRefused)
{
    const ScreenRect monitor { 0, 0, 1920, 1080 };
    // The minimum is 64 on each side, tested separately: 63 fails in the width here and in the
    // height on the next line.
    EXPECT_EQ(failure(areaRequest({ 0, 0, 63, 500 }), monitor), "The area to record is too small");
    EXPECT_EQ(failure(areaRequest({ 0, 0, 65, 63 }), monitor), "The area to record is too small");
    EXPECT_EQ(planned(areaRequest({ 0, 0, 64, 64 }), monitor).width, 64u);
    // 65 wide rounds down to 64, still enough.
    EXPECT_EQ(planned(areaRequest({ 0, 0, 65, 65 }), monitor).width, 64u);
    // Only 63 x 500 of this lies on the monitor.
    EXPECT_EQ(failure(areaRequest({ 1857, 0, 2500, 500 }), monitor),
              "The area to record is too small");

    // This area is 400 x 300, so its size is not the reason for the refusal. The message repeats
    // the requested corners, and an area with nothing on the monitor gets it rather than the "too
    // small" text.
    EXPECT_EQ(failure(areaRequest({ 2000, 100, 2400, 400 }), monitor),
              "The area to record (2000,100)-(2400,400) is off screen");
    EXPECT_EQ(failure(areaRequest({ -500, -300, -10, -5 }), monitor),
              "The area to record (-500,-300)-(-10,-5) is off screen");
    // Only a path: an empty area at the origin.
    EXPECT_EQ(failure(RecordingRequest {}, monitor),
              "The area to record (0,0)-(0,0) is off screen");
}

TEST(RecorderSetUp, WholeMonitorIgnoresTheArea)
{
    // This empty area would be refused as off screen if it were consulted. The monitor lies left
    // of the origin, so the visible rectangle has negative x while the crop box still starts at
    // 0,0.
    RecordingRequest request = areaRequest({ 0, 0, 0, 0 });
    request.monitorAtCursor = true;
    const RecordingPlan plan = planned(request, { -1920, 0, 0, 1200 });
    EXPECT_EQ(plan.visible, (ScreenRect { -1920, 0, 0, 1200 }));
    EXPECT_EQ(plan.cropBox, (ScreenRect { 0, 0, 1920, 1200 }));
    EXPECT_EQ(plan.width, 1920u);
    EXPECT_EQ(plan.height, 1200u);
    EXPECT_FALSE(plan.hevc);
    EXPECT_STREQ(plan.codecName, "H.264");
}

TEST(RecorderSetUp, OutputHeightScalesKeepingTheAspect)
{
    struct Case
    {
        ScreenRect area;
        int32_t outputHeight;
        uint32_t width, height;
        bool scaling;
    };
    // Zero or a negative height keeps the recorded size. 1441 is first rounded down to 1440, which
    // equals the source height, so nothing is scaled.
    const Case cases[] = {
        { { 0, 0, 2560, 1440 }, 1080, 1920, 1080, true },
        { { 0, 0, 2560, 1440 }, 1441, 2560, 1440, false },
        { { 0, 0, 2560, 1440 }, 0, 2560, 1440, false },
        { { 0, 0, 2560, 1440 }, -5, 2560, 1440, false },
        // Upscaling is allowed.
        { { 0, 0, 1280, 720 }, 2160, 3840, 2160, true },
        // 1000 x 700 at 481 -> 480 high, 480 * 1000 / 700 + 0.5 = 686.2 -> 686.
        { { 0, 0, 1000, 700 }, 481, 686, 480, true },
        // 999 x 700 -> 998 x 700 recorded; 720 * 998 / 700 + 0.5 = 1027.0 -> 1026 (even).
        { { 0, 0, 999, 700 }, 720, 1026, 720, true },
    };
    for (const Case &c : cases) {
        const RecordingPlan plan = planned(areaRequest(c.area, VideoCodec::Auto, c.outputHeight));
        EXPECT_EQ(plan.width, c.width) << c.outputHeight;
        EXPECT_EQ(plan.height, c.height) << c.outputHeight;
        EXPECT_EQ(plan.scaling, c.scaling) << c.outputHeight;
    }
}

TEST(RecorderSetUp, CodecChoiceAndSizeLimits)
{
    const std::string h264Text =
        "H.264 can't encode above 4K. Choose H.265 (HEVC) or Auto for this resolution.";
    struct Case
    {
        uint32_t width, height;
        VideoCodec codec;
        // Which meaning applies depends on what PlanRecording returns, so an unexpected refusal or
        // success shows up as a text mismatch.
        const char *result; // codec name or failure text
    };
    // H.264 is limited to 4096 wide and 2304 high, each side on its own: 2048 x 4098 has fewer
    // pixels than 4096 x 2304 but still moves Auto to H.265. Past 8192 H.265 is refused too, while
    // an explicit H.264 request gets the codec message even there.
    const Case cases[] = {
        { 3840, 2160, VideoCodec::H264, "H.264" },
        { 4096, 2304, VideoCodec::H264, "H.264" },
        { 4096, 2304, VideoCodec::Auto, "H.264" },
        { 4098, 2304, VideoCodec::H264, h264Text.c_str() },
        { 4098, 2304, VideoCodec::Auto, "H.265" },
        { 4096, 2306, VideoCodec::Auto, "H.265" },
        { 2048, 4098, VideoCodec::Auto, "H.265" },
        { 1920, 1080, VideoCodec::Hevc, "H.265" },
        { 8192, 4320, VideoCodec::Hevc, "H.265" },
        { 8194, 4320, VideoCodec::Hevc, "The video would be larger than 8K" },
        { 8194, 4320, VideoCodec::H264, h264Text.c_str() },
        { 4000, 8194, VideoCodec::Auto, "The video would be larger than 8K" },
    };
    for (const Case &c : cases) {
        const RecordingRequest request =
            areaRequest({ 0, 0, int32_t(c.width), int32_t(c.height) }, c.codec);
        // The monitor must be larger than 8194, or the area would be cut to it and the 8K limit
        // never reached.
        auto result = PlanRecording(request, { 0, 0, 9000, 9000 });
        if (const auto *plan = std::get_if<RecordingPlan>(&result)) {
            EXPECT_STREQ(plan->codecName, c.result) << c.width << "x" << c.height;
            EXPECT_EQ(plan->hevc, std::string(c.result) == "H.265");
        } else {
            EXPECT_EQ(std::get<std::string>(result), c.result) << c.width << "x" << c.height;
        }
    }
    // Above 3840 x 2160 four frame buffers are enough, six otherwise.
    EXPECT_EQ(planned(areaRequest({ 0, 0, 3840, 2160 })).bufferCount, 6);
    EXPECT_EQ(planned(areaRequest({ 0, 0, 3842, 2160 })).bufferCount, 4);
}

TEST(RecorderSetUp, FrameRateBitrateQualityAndKeyframes)
{
    // Each tuple is the requested rate, the rate used after limiting to 1..120, and the frame
    // duration in 100-nanosecond units. The division drops the remainder: 10,000,000 / 120 gives
    // 83,333.
    for (const auto &[requested, used, duration] :
         { std::tuple { 0, 1, 10'000'000 }, std::tuple { 240, 120, 83'333 },
           std::tuple { 30, 30, 333'333 }, std::tuple { 60, 60, 166'666 },
           std::tuple { -3, 1, 10'000'000 } }) {
        RecordingRequest request = areaRequest({ 0, 0, 640, 480 });
        request.fps = requested;
        const RecordingPlan plan = planned(request);
        EXPECT_EQ(plan.fps, used);
        EXPECT_EQ(plan.frameDuration, duration);
    }

    // Without a requested bitrate the result is width * height * fps * 0.12 for H.264 or 0.08 for
    // H.265: 1920 * 1080 * 30 * 0.12 = 7,464,960. It is then held between 4,000,000 and
    // 200,000,000. A negative request counts as none, and a positive one is in kilobits, so 2500
    // gives 2,500,000.
    EXPECT_EQ(ChooseBitrate(0, 1920, 1080, 30, false), 7'464'960);
    EXPECT_EQ(ChooseBitrate(0, 1280, 720, 30, false), 4'000'000);
    EXPECT_EQ(ChooseBitrate(0, 3840, 2160, 60, true), 39'813'120);
    EXPECT_EQ(ChooseBitrate(0, 8192, 8192, 120, false), 200'000'000);
    EXPECT_EQ(ChooseBitrate(-1, 1920, 1080, 30, true), 4'976'640);
    EXPECT_EQ(ChooseBitrate(2500, 1920, 1080, 30, false), 2'500'000);

    RecordingRequest request = areaRequest({ 0, 0, 640, 480 });
    request.fps = 25;
    // The group length is seconds times frame rate, with the seconds limited to 1..10: 11 s at 25
    // fps gives 250, and 0 or -2 gives 25.
    for (const auto &[seconds, gop] : { std::pair { 0, 25 }, std::pair { 4, 100 },
                                        std::pair { 11, 250 }, std::pair { -2, 25 } }) {
        request.keyframeSeconds = seconds;
        EXPECT_EQ(planned(request).gopSize, gop);
    }
    for (const auto &[quality, used] :
         { std::pair { 0, 1 }, std::pair { 101, 100 }, std::pair { 55, 55 } }) {
        request.quality = quality;
        EXPECT_EQ(planned(request).quality, used);
    }
}

TEST(RecorderSetUp, MonitorUnderThePointerOrSharingMostOfTheArea)
{
    // The primary monitor is deliberately not the first entry, so falling back to the front of the
    // list would be noticed.
    const std::vector<Monitor> monitors = {
        { { 0, 0, 1920, 1080 }, false },
        { { 1920, 0, 3840, 1080 }, true },
        { { 0, 1080, 1920, 2160 }, false },
    };
    RecordingRequest whole;
    whole.monitorAtCursor = true;
    EXPECT_EQ(ChooseMonitor(monitors, { 100, 1500 }, whole)->rect, monitors[2].rect);
    // Right edges are exclusive: x 1920 belongs to the second monitor, not to the one that ends
    // there.
    EXPECT_EQ(ChooseMonitor(monitors, { 1920, 0 }, whole)->rect, monitors[1].rect);
    // Nowhere near a monitor: the primary one.
    EXPECT_EQ(ChooseMonitor(monitors, { 5000, 5000 }, whole)->rect, monitors[1].rect);

    // Of the 600 columns 120 lie on the first monitor and 480 on the second.
    EXPECT_EQ(ChooseMonitor(monitors, {}, areaRequest({ 1800, 100, 2400, 300 }))->rect,
              monitors[1].rect);
    // 180 rows lie on the upper monitor and 220 on the lower one.
    EXPECT_EQ(ChooseMonitor(monitors, {}, areaRequest({ 100, 900, 300, 1300 }))->rect,
              monitors[2].rect);
    // Touching none: the nearest.
    EXPECT_EQ(ChooseMonitor(monitors, {}, areaRequest({ 4000, 100, 4100, 200 }))->rect,
              monitors[1].rect);
    // With no monitors there is nothing to fall back to, so callers must check the result before
    // using it.
    EXPECT_FALSE(ChooseMonitor({}, {}, whole).has_value());
}
