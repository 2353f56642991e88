// pictarra-record's command line and the "start" arguments it stands for.

#include "host/recorder/channel_arguments.h"
#include "host/recorder/tools/record_options.h"

#include <gtest/gtest.h>

using namespace pictarra::recorder;
using namespace pictarra::recorder::tool;

namespace {

// Feeds argument lists to ParseRecordOptions and checks either the options it returns or the
// request they turn into after ToStartArguments and DecodeRecordingRequest. Accepted command lines
// go through parse, which unwraps the variant; on an error it records a test failure and returns
// default options, so the calling test runs on. Refused command lines call ParseRecordOptions
// directly, since there the string alternative is the expected result. The tests share no state
// and can run in any order.
RecordOptions parse(std::vector<std::string> args)
{
    auto result = ParseRecordOptions(args);
    if (const auto *error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<RecordOptions>(result);
}

} // namespace

TEST(RecorderCommandLine, EveryOptionReachesTheStartArguments)
{
    // A token after an option that needs a value is taken as that value even when it starts with a
    // minus, as "-100,20,640,480" does here.
    const RecordOptions options = parse({ "--area",
                                          "-100,20,640,480",
                                          "--seconds",
                                          "2.5",
                                          "--fps",
                                          "60",
                                          "--codec",
                                          "hevc",
                                          "--output-height",
                                          "720",
                                          "--rate-control",
                                          "quality",
                                          "--bitrate",
                                          "9000",
                                          "--quality",
                                          "85",
                                          "--keyframe-seconds",
                                          "4",
                                          "--no-cursor",
                                          "--no-system-audio",
                                          "--microphone",
                                          "--system-audio-device",
                                          "sink.a",
                                          "--microphone-device",
                                          "source.b",
                                          "--stats",
                                          "--overwrite",
                                          "out.mp4" });
    // Comparing the optional with a number also proves that it is set, as an empty optional equals
    // no number.
    EXPECT_EQ(options.seconds, 2.5);
    EXPECT_TRUE(options.stats);
    const RecordingRequest r = DecodeRecordingRequest(ToStartArguments(options), {});
    EXPECT_FALSE(r.monitorAtCursor);
    // The command line gives x, y, width and height, the request holds edges: -100 + 640 = 540 and
    // 20 + 480 = 500.
    EXPECT_EQ(r.area, (ScreenRect { -100, 20, 540, 500 }));
    // The decoder adds 0.5 and drops the fraction, which would turn a plain -1.0 into 0 and -7.0
    // into -6. ToStartArguments therefore has to send negative corners in a form that comes out of
    // this rounding unchanged.
    EXPECT_EQ(
        DecodeRecordingRequest(ToStartArguments(parse({ "--area", "-1,-7,64,64", "x.mp4" })), {})
            .area,
        (ScreenRect { -1, -7, 63, 57 }));
    EXPECT_EQ(r.fps, 60);
    EXPECT_EQ(r.codec, VideoCodec::Hevc);
    EXPECT_EQ(r.outputHeight, 720);
    EXPECT_EQ(r.rateControl, RateControl::Quality);
    EXPECT_EQ(r.bitrateKbps, 9000);
    EXPECT_EQ(r.quality, 85);
    EXPECT_EQ(r.keyframeSeconds, 4);
    EXPECT_FALSE(r.cursor);
    EXPECT_FALSE(r.systemAudio);
    EXPECT_TRUE(r.microphone);
    EXPECT_EQ(r.systemAudioDevice, "sink.a");
    EXPECT_EQ(r.microphoneDevice, "source.b");
    EXPECT_EQ(r.path, "out.mp4");
    EXPECT_TRUE(r.overwrite);
}

TEST(RecorderCommandLine, DefaultsRecordTheMonitorUnderThePointer)
{
    const RecordOptions options = parse({ "out.mp4" });
    EXPECT_FALSE(options.seconds.has_value());
    const RecordingRequest r = DecodeRecordingRequest(ToStartArguments(options), {});
    // Comparing with a default request keeps the command line's defaults in step with the
    // decoder's. monitorAtCursor is the exception: true here, but false in a request decoded from
    // an empty map.
    const RecordingRequest defaults;
    EXPECT_TRUE(r.monitorAtCursor);
    EXPECT_EQ(r.fps, defaults.fps);
    EXPECT_EQ(r.codec, VideoCodec::Auto);
    EXPECT_EQ(r.rateControl, RateControl::Vbr);
    EXPECT_EQ(r.quality, defaults.quality);
    EXPECT_EQ(r.keyframeSeconds, defaults.keyframeSeconds);
    EXPECT_TRUE(r.cursor);
    EXPECT_TRUE(r.systemAudio);
    EXPECT_FALSE(r.microphone);
    EXPECT_FALSE(r.overwrite);
    // --monitor after --area wins.
    EXPECT_FALSE(parse({ "--area", "0,0,100,100", "--monitor", "x.mp4" }).area.has_value());
    // These two are accepted without an output path, while an empty command line is a mistake.
    EXPECT_TRUE(parse({ "--list-audio-devices" }).listAudioDevices);
    EXPECT_TRUE(parse({ "--help" }).help);
}

TEST(RecorderCommandLine, MistakesAreExplained)
{
    // Checked is that an error comes back, not its wording. NaN needs its own entry because it
    // compares false with both ends of a range, so a plain "below or above" check would let it
    // pass.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        { "--fps", "thirty", "x.mp4" },
        { "--fps" },
        { "--area", "1,2,3", "x.mp4" },
        { "--area", "0,0,0,10", "x.mp4" },
        { "--area", "0,0,10,10,10", "x.mp4" },
        { "--seconds", "-1", "x.mp4" },
        { "--seconds", "soon", "x.mp4" },
        { "--codec", "H264", "x.mp4" },
        { "--rate-control", "abr", "x.mp4" },
        { "--verbose", "x.mp4" },
        { "a.mp4", "b.mp4" },
        // Outside the ranges the usage gives.
        { "--fps", "0", "x.mp4" },
        { "--fps", "-5", "x.mp4" },
        { "--fps", "121", "x.mp4" },
        { "--fps", "1000", "x.mp4" },
        { "--quality", "0", "x.mp4" },
        { "--quality", "500", "x.mp4" },
        { "--keyframe-seconds", "0", "x.mp4" },
        { "--keyframe-seconds", "11", "x.mp4" },
        { "--seconds", "0", "x.mp4" },
        { "--seconds", "1000000.5", "x.mp4" },
        { "--seconds", "2147484", "x.mp4" },
        { "--seconds", "inf", "x.mp4" },
        { "--seconds", "nan", "x.mp4" },
    };
    for (const auto &args : wrong) {
        const auto result = ParseRecordOptions(args);
        // front() on an empty vector is undefined, hence the placeholder for the case with no
        // arguments.
        EXPECT_TRUE(std::holds_alternative<std::string>(result))
            << (args.empty() ? std::string("(nothing)") : args.front());
    }
}

TEST(RecorderCommandLine, TheEndsOfEachRangeAreAccepted)
{
    // Counterpart to the refused values in MistakesAreExplained: fps 1 and 120 pass where 0 and
    // 121 fail, and keyframe seconds 1 and 10 pass where 0 and 11 fail.
    const RecordOptions low = parse({ "--fps", "1", "--quality", "1", "--keyframe-seconds", "1",
                                      "--seconds", "0.001", "x.mp4" });
    EXPECT_EQ(low.fps, 1);
    EXPECT_EQ(low.quality, 1);
    EXPECT_EQ(low.keyframeSeconds, 1);
    EXPECT_EQ(low.seconds, 0.001);
    const RecordOptions high = parse({ "--fps", "120", "--quality", "100", "--keyframe-seconds",
                                       "10", "--seconds", "1000000", "x.mp4" });
    EXPECT_EQ(high.fps, 120);
    EXPECT_EQ(high.quality, 100);
    EXPECT_EQ(high.keyframeSeconds, 10);
    EXPECT_EQ(high.seconds, 1000000.0);
}
