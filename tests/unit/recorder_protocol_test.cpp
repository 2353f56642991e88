// The "pictarra/recorder" protocol: how the native end reads each argument (through the real
// codec) and how its handler answers (through the real channel).

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/standard_message_codec.h"
#include "host/recorder/channel_arguments.h"
#include "host/recorder/recorder_handler.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pictarra;
using namespace pictarra::recorder;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResult;

namespace {

// The arguments as the handler receives them: encoded by the sending side, decoded by the channel.
EncodableMap overTheChannel(const EncodableMap &sent)
{
    // The method name is there because the codec encodes a whole call. It plays no part in the
    // result, so overlay and hit rectangle arguments take this route as well.
    const auto bytes =
        engine::StandardMessageCodec::encodeMethodCall("start", EncodableValue(sent));
    auto call = engine::StandardMessageCodec::decodeMethodCall(bytes);
    // An ASSERT macro cannot be used here: it returns without a value, and this function has to
    // return a map.
    EXPECT_TRUE(call.ok());
    return call.value().arguments.get<EncodableMap>();
}

// Default metrics mean scale 1 and origin 0,0, so whole non-negative coordinates reach the request
// unchanged.
RecordingRequest decodeStart(const EncodableMap &sent, WindowMetrics metrics = {})
{
    return DecodeRecordingRequest(overTheChannel(sent), metrics);
}

// Map keys are EncodableValues themselves, so names have to be wrapped before they can be used in
// a map or a lookup.
EncodableValue key(const char *name)
{
    return EncodableValue(name);
}

// Joins a client and the real handler through one messenger. GoogleTest builds a new fixture for
// each test, so overlay, rectangles and polling left by one test don't reach the next.
class RecorderChannel : public ::testing::Test
{
protected:
    MethodResult invoke(const std::string &method, EncodableValue arguments = {})
    {
        // Blocks until the handler has answered. Errors and "not implemented" come back as
        // ordinary MethodResult values, which lets the tests compare them directly.
        return QCoro::waitFor(client.invokeMethod(method, std::move(arguments)));
    }

    // Declared first so that it is built before the handler and client that are given it, and
    // destroyed after them.
    engine::BinaryMessenger messenger;
    RecorderHandler handler { messenger, nullptr };
    engine::MethodChannel client { messenger, "pictarra/recorder" };
};

} // namespace

TEST(RecorderArguments, AbsentKeysAndOtherKindsGiveTheDefaults)
{
    const RecordingRequest defaults;
    // Both maps must give the same request. In the second one a value of the wrong kind is
    // ignored, not converted: the text "60" doesn't become 60, the number 0 doesn't switch the
    // cursor off and 1.0 doesn't switch the microphone on.
    for (const EncodableMap &sent : {
             EncodableMap {},
             EncodableMap {
                 { key("fps"), EncodableValue("60") },
                 { key("outputHeight"), EncodableValue(true) },
                 { key("quality"), EncodableValue() },
                 { key("keyframeSeconds"), EncodableValue(EncodableList { EncodableValue(5) }) },
                 { key("cursor"), EncodableValue(0) },
                 { key("systemAudio"), EncodableValue("false") },
                 { key("microphone"), EncodableValue(1.0) },
                 { key("monitorAtCursor"), EncodableValue(int64_t(1)) },
                 { key("path"), EncodableValue(engine::ByteList { 'a' }) },
                 { key("codec"), EncodableValue(2) },
                 { key("rateControl"), EncodableValue(0) },
                 { key("systemAudioDevice"), EncodableValue(false) },
             },
         }) {
        const RecordingRequest r = decodeStart(sent);
        EXPECT_EQ(r.area, ScreenRect {});
        EXPECT_FALSE(r.monitorAtCursor);
        // Written as literals, so changing a default in RecordingRequest fails here, whereas the
        // command line test compares with the struct and would follow the change.
        EXPECT_EQ(r.fps, 30);
        EXPECT_EQ(r.outputHeight, 0);
        EXPECT_EQ(r.quality, 70);
        EXPECT_EQ(r.keyframeSeconds, 2);
        EXPECT_EQ(r.bitrateKbps, 0);
        EXPECT_TRUE(r.cursor);
        EXPECT_TRUE(r.systemAudio);
        EXPECT_FALSE(r.microphone);
        EXPECT_EQ(r.codec, VideoCodec::Auto);
        EXPECT_EQ(r.rateControl, RateControl::Vbr);
        EXPECT_EQ(r.path, "");
        EXPECT_EQ(r.systemAudioDevice, "");
        EXPECT_EQ(r.microphoneDevice, "");
    }
}

TEST(RecorderArguments, NumbersOfEveryKindDropTheirFraction)
{
    struct Case
    {
        EncodableValue sent;
        int32_t fps;
    };
    // Fractions are cut towards zero, so 29.97 gives 29 and -0.9 gives 0. Converting NaN or an
    // out-of-range double to an integer is undefined in C++, so the decoder must deal with those
    // before the cast. Wrapping 1 << 40 to 32 bits would give 0, which is why the expected maximum
    // tells clamping from wrapping.
    const Case cases[] = {
        { EncodableValue(29.97), 29 },
        { EncodableValue(-0.9), 0 },
        { EncodableValue(int32_t(60)), 60 },
        { EncodableValue(int64_t(45)), 45 },
        // Out of 32-bit range: held at the end rather than wrapped around.
        { EncodableValue(int64_t(1) << 40), std::numeric_limits<int32_t>::max() },
        { EncodableValue(-1e300), std::numeric_limits<int32_t>::min() },
        { EncodableValue(std::nan("")), 0 },
    };
    for (const Case &c : cases) {
        // Decoding applies no frame rate limits: 0 and the 32-bit extremes arrive in the request
        // as they are. The range of 1 to 120 is enforced by the command line parser.
        EXPECT_EQ(decodeStart({ { key("fps"), c.sent } }).fps, c.fps);
    }
}

TEST(RecorderArguments, CodecAndRateControlWordsAreExactAndCaseSensitive)
{
    // An unknown word selects Auto without an error, so "H264" is quietly accepted here although
    // the command line refuses it.
    const std::pair<const char *, VideoCodec> codecs[] = {
        { "h264", VideoCodec::H264 }, { "hevc", VideoCodec::Hevc }, { "H264", VideoCodec::Auto },
        { "auto", VideoCodec::Auto }, { "HEVC", VideoCodec::Auto }, { "h265", VideoCodec::Auto },
    };
    for (const auto &[word, codec] : codecs) {
        EXPECT_EQ(decodeStart({ { key("codec"), EncodableValue(word) } }).codec, codec) << word;
    }
    // Unknown words fall back to Vbr, which makes "VBR" right by fallback and not by a match.
    const std::pair<const char *, RateControl> modes[] = {
        { "cbr", RateControl::Cbr }, { "quality", RateControl::Quality },
        { "vbr", RateControl::Vbr }, { "VBR", RateControl::Vbr },
        { "CBR", RateControl::Vbr }, { "constant", RateControl::Vbr },
    };
    for (const auto &[word, mode] : modes) {
        EXPECT_EQ(decodeStart({ { key("rateControl"), EncodableValue(word) } }).rateControl, mode)
            << word;
    }
}

TEST(RecorderArguments, EveryKeyIsRead)
{
    // Each value differs from its default, so a key that is skipped or misspelt in the decoder
    // shows up. The rectangle mixes doubles with 32-bit and 64-bit integers, and the path holds a
    // non-ASCII letter to prove that text survives the codec.
    const RecordingRequest r = decodeStart({
        { key("monitorAtCursor"), EncodableValue(true) },
        { key("left"), EncodableValue(10.0) },
        { key("top"), EncodableValue(20) },
        { key("width"), EncodableValue(int64_t(300)) },
        { key("height"), EncodableValue(200.0) },
        { key("path"), EncodableValue("/tmp/Pictarra ü.mp4") },
        { key("outputHeight"), EncodableValue(720) },
        { key("fps"), EncodableValue(60) },
        { key("codec"), EncodableValue("hevc") },
        { key("rateControl"), EncodableValue("quality") },
        { key("bitrateKbps"), EncodableValue(8000) },
        { key("quality"), EncodableValue(90) },
        { key("keyframeSeconds"), EncodableValue(4) },
        { key("cursor"), EncodableValue(false) },
        { key("systemAudio"), EncodableValue(false) },
        { key("systemAudioDevice"), EncodableValue("alsa_output.pci") },
        { key("microphone"), EncodableValue(true) },
        { key("microphoneDevice"), EncodableValue("alsa_input.usb") },
    });
    // Asking for the monitor doesn't suppress the rectangle; both are decoded and stand side by
    // side in the request.
    EXPECT_TRUE(r.monitorAtCursor);
    EXPECT_EQ(r.area, (ScreenRect { 10, 20, 310, 220 }));
    EXPECT_EQ(r.path, "/tmp/Pictarra ü.mp4");
    EXPECT_EQ(r.outputHeight, 720);
    EXPECT_EQ(r.fps, 60);
    EXPECT_EQ(r.codec, VideoCodec::Hevc);
    EXPECT_EQ(r.rateControl, RateControl::Quality);
    EXPECT_EQ(r.bitrateKbps, 8000);
    EXPECT_EQ(r.quality, 90);
    EXPECT_EQ(r.keyframeSeconds, 4);
    EXPECT_FALSE(r.cursor);
    EXPECT_FALSE(r.systemAudio);
    EXPECT_EQ(r.systemAudioDevice, "alsa_output.pci");
    EXPECT_TRUE(r.microphone);
    EXPECT_EQ(r.microphoneDevice, "alsa_input.usb");
}

TEST(RecorderArguments, LogicalRectanglesBecomeScreenRectangles)
{
    struct Case
    {
        // In order: scale, then the x and y of the client origin in screen pixels.
        WindowMetrics metrics;
        double left, top, width, height;
        ScreenRect expected;
    };
    // Position and size are rounded separately, each by adding 0.5 and dropping the fraction, and
    // the far edge is their sum. With left -1.6 and width 3, left becomes -1 and right -1 + 3 = 2;
    // rounding the edge -1.6 + 3 = 1.4 would give 1. At scale 1.5, 10.4 becomes 15.6 and then 16,
    // and width 100 becomes 150, so right is 166. At 1.25, a size of 0.3 becomes 0.375 and rounds
    // to 0, leaving an empty rectangle at the origin.
    const Case cases[] = {
        { { 1.0, 0, 0 }, 10, 20, 300, 200, { 10, 20, 310, 220 } },
        { { 1.5, 0, 0 }, 10.4, 10.4, 100, 50, { 16, 16, 166, 91 } },
        // The fraction of -0.4 + 0.5 is discarded: 0, not -1.
        { { 1.0, 0, 0 }, -0.4, 0, 10, 10, { 0, 0, 10, 10 } },
        { { 1.0, 0, 0 }, -1.6, -2.6, 3, 3, { -1, -2, 2, 1 } },
        // The client origin is added after scaling, in screen pixels.
        { { 1.5, 1920, 33 }, 100, 100, 1280, 720, { 2070, 183, 3990, 1263 } },
        { { 1.25, -1280, 0 }, 0.3, 0.3, 0.3, 0.3, { -1280, 0, -1280, 0 } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ToScreenRect(c.metrics, c.left, c.top, c.width, c.height), c.expected)
            << c.metrics.scale << " " << c.left << "," << c.top;
        // The same numbers sent as arguments must give the same result, which ties the decoder to
        // ToScreenRect and to the metrics it was handed.
        const RecordingRequest r = decodeStart({ { key("left"), EncodableValue(c.left) },
                                                 { key("top"), EncodableValue(c.top) },
                                                 { key("width"), EncodableValue(c.width) },
                                                 { key("height"), EncodableValue(c.height) } },
                                               c.metrics);
        EXPECT_EQ(r.area, c.expected);
    }
}

TEST(RecorderArguments, OverlayNeedsExactlyWidthTimesHeightRgbaPixels)
{
    struct Case
    {
        EncodableValue rgba;
        EncodableValue width, height;
        int32_t expectedWidth, expectedHeight;
    };
    // The filler byte has no meaning, as the test looks at sizes and not at colours.
    const auto bytes = [](size_t n) { return EncodableValue(engine::ByteList(n, 0x7F)); };
    // Four bytes a pixel make 10 x 10 x 4 = 400. One byte too few is refused, and so are too many:
    // 10 x 9 needs 360. The negative pair matters because -10 x -10 is also 100, so the byte count
    // alone would accept it. A list of 400 numbers isn't a byte list and is refused as well.
    const Case cases[] = {
        { bytes(400), EncodableValue(10), EncodableValue(10), 10, 10 },
        { bytes(399), EncodableValue(10), EncodableValue(10), 0, 0 },
        { bytes(400), EncodableValue(10), EncodableValue(9), 0, 0 },
        { bytes(400), EncodableValue(10.9), EncodableValue(int64_t(10)), 10, 10 },
        { bytes(400), EncodableValue(-10), EncodableValue(-10), 0, 0 },
        { EncodableValue(), EncodableValue(0), EncodableValue(0), 0, 0 },
        { EncodableValue(EncodableList(400, EncodableValue(1))), EncodableValue(10),
          EncodableValue(10), 0, 0 },
    };
    for (const Case &c : cases) {
        const OverlayImage overlay = DecodeOverlay(overTheChannel(
            { { key("rgba"), c.rgba }, { key("width"), c.width }, { key("height"), c.height } }));
        EXPECT_EQ(overlay.width, c.expectedWidth);
        EXPECT_EQ(overlay.height, c.expectedHeight);
        // A refused overlay comes out completely empty, with no pixels left beside a zero size.
        // Widening before the multiplication keeps the product out of 32-bit arithmetic.
        EXPECT_EQ(overlay.pixels.size(), size_t(c.expectedWidth) * size_t(c.expectedHeight) * 4);
    }
}

TEST(RecorderArguments, HitRectanglesComeInWholeGroupsOfFour)
{
    // A scale other than 1 and an origin on x alone make a forgotten scaling or swapped axes
    // visible.
    const WindowMetrics scaled { 1.5, 100, 0 };
    const auto rects = [&](EncodableValue list) {
        return DecodeHitRects(overTheChannel({ { key("rects"), std::move(list) } }), scaled);
    };
    EncodableList seven;
    // Seven numbers are one whole group and three left over, and the remainder is dropped.
    for (double v : { 10.0, 10.0, 20.0, 20.0, 1.0, 2.0, 3.0 }) {
        seven.emplace_back(v);
    }
    // Left is 10 x 1.5 + 100 = 115 and top is 15; a size of 20 becomes 30, giving the edges 145
    // and 45.
    EXPECT_EQ(rects(EncodableValue(seven)), (std::vector<ScreenRect> { { 115, 15, 145, 45 } }));

    // 32-bit ints count as numbers; 64-bit ints, strings and anything else as 0.
    const EncodableList mixed { EncodableValue(int32_t(10)), EncodableValue(int64_t(10)),
                                EncodableValue("20"), EncodableValue(20.0) };
    // The second and third numbers count as 0, so top stays 0 and the width is empty, with both
    // vertical edges at 115. This is stricter than the single keys, where a 64-bit integer is read
    // as a number.
    EXPECT_EQ(rects(EncodableValue(mixed)), (std::vector<ScreenRect> { { 115, 0, 115, 30 } }));
    // Eight unreadable entries still form two groups. They become empty rectangles at the origin
    // and are not skipped, so one bad entry doesn't shift the numbers after it.
    const EncodableList words(8, EncodableValue("x"));
    EXPECT_EQ(rects(EncodableValue(words)),
              (std::vector<ScreenRect> { { 100, 0, 100, 0 }, { 100, 0, 100, 0 } }));
    EXPECT_TRUE(rects(EncodableValue("10,10,20,20")).empty());
    EXPECT_TRUE(rects(EncodableValue(EncodableList(3, EncodableValue(5.0)))).empty());
}

TEST_F(RecorderChannel, MethodsThatNeedAMapRefuseAnythingElse)
{
    for (const char *method : { "start", "setOverlay", "setClickThrough" }) {
        // Null, a list and a string stand for the kinds that are not a map.
        for (const EncodableValue &argument :
             { EncodableValue(), EncodableValue(EncodableList { EncodableValue(1) }),
               EncodableValue("path") }) {
            EXPECT_EQ(invoke(method, argument),
                      MethodResult::error("bad_args", std::string("Expected a map")))
                << method;
        }
    }
    // The refusal has to come before any change of state, so neither recording nor polling may
    // have begun.
    EXPECT_FALSE(handler.Recorder().IsRecording());
    EXPECT_FALSE(handler.IsPolling());
}

TEST_F(RecorderChannel, IdleRecorderAnswersPauseResumeAndStopWithSuccess)
{
    // The order covers a repeated pause and a resume after stop. The empty list passed along isn't
    // a map, which shows that these methods don't insist on one.
    for (const char *method : { "pause", "resume", "pause", "pause", "stop", "resume", "stop" }) {
        EXPECT_EQ(invoke(method, EncodableValue(EncodableList {})), MethodResult::success())
            << method;
        EXPECT_FALSE(handler.Recorder().IsRecording());
        // Pausing an idle recorder must not leave a paused state behind for a later recording.
        EXPECT_FALSE(handler.Recorder().IsPaused());
    }
}

TEST_F(RecorderChannel, UnknownMethodsAreNotImplemented)
{
    // Near misses in case and spacing show that names are matched exactly. A map is passed so that
    // "bad_args" can't be the reason for the refusal.
    for (const char *method : { "Start", "start ", "listaudiodevices", "record", "" }) {
        EXPECT_TRUE(invoke(method, EncodableValue(EncodableMap {})).isNotImplemented()) << method;
    }
}

TEST_F(RecorderChannel, OverlayIsKeptOrClearedAndAlwaysAnswersSuccess)
{
    const auto overlay = [&](size_t bytes, int width, int height) {
        return invoke("setOverlay",
                      EncodableMap { { key("rgba"), EncodableValue(engine::ByteList(bytes, 0)) },
                                     { key("width"), EncodableValue(width) },
                                     { key("height"), EncodableValue(height) } });
    };
    EXPECT_EQ(overlay(400, 10, 10), MethodResult::success());
    EXPECT_EQ(handler.Recorder().OverlaySize(), std::make_pair(10, 10));
    // A buffer of the wrong length removes the overlay set just before it. The answer is success
    // all the same, so the caller can't learn from it that the image was dropped.
    EXPECT_EQ(overlay(399, 10, 10), MethodResult::success());
    EXPECT_EQ(handler.Recorder().OverlaySize(), std::make_pair(0, 0));
    // Set once more so that the next mismatch has something to clear; without this the size would
    // already be 0,0.
    EXPECT_EQ(overlay(400, 10, 10), MethodResult::success());
    EXPECT_EQ(overlay(400, 10, 9), MethodResult::success());
    EXPECT_EQ(handler.Recorder().OverlaySize(), std::make_pair(0, 0));
}

TEST_F(RecorderChannel, ClickThroughReplacesItsRectanglesOnEveryCall)
{
    EncodableList rects;
    // One whole rectangle and three spare numbers, which are ignored.
    for (double v : { 10.0, 10.0, 20.0, 20.0, 50.0, 50.0, 5.0 }) {
        rects.emplace_back(v);
    }
    EXPECT_EQ(invoke("setClickThrough",
                     EncodableMap { { key("enabled"), EncodableValue(true) },
                                    { key("captureAll"), EncodableValue(true) },
                                    { key("rects"), EncodableValue(rects) } }),
              MethodResult::success());
    // No scaling or offset applies in this fixture, so 10 + 20 = 30 gives the far edges.
    EXPECT_EQ(handler.HitRects(), (std::vector<ScreenRect> { { 10, 10, 30, 30 } }));
    EXPECT_TRUE(handler.CaptureAll());
    EXPECT_TRUE(handler.IsPolling());

    // Absent keys mean off and empty, not "leave as it was": a call replaces the whole state, and
    // this one also ends the polling.
    EXPECT_EQ(invoke("setClickThrough", EncodableMap {}), MethodResult::success());
    EXPECT_TRUE(handler.HitRects().empty());
    EXPECT_FALSE(handler.CaptureAll());
    EXPECT_FALSE(handler.IsPolling());
}

TEST_F(RecorderChannel, AudioDeviceListIsAListOfCompleteMaps)
{
    // Whatever sound server the machine has (none, in the unit tests' environment), the answer
    // is a list, and every entry carries all four keys with their kinds.
    const MethodResult result = invoke("listAudioDevices", EncodableValue("ignored"));
    // Fatal assertions, because the loop below reads the value as a list and can't do so with an
    // error or another kind.
    ASSERT_TRUE(result.isSuccess());
    ASSERT_TRUE(result.value.is<EncodableList>());
    for (const EncodableValue &entry : result.value.get<EncodableList>()) {
        const auto &map = entry.get<EncodableMap>();
        // Together with the four lookups this rules out additional keys. A missing key makes at()
        // throw, which fails the test.
        EXPECT_EQ(map.size(), 4u);
        EXPECT_TRUE(map.at(key("id")).is<std::string>());
        EXPECT_TRUE(map.at(key("name")).is<std::string>());
        EXPECT_TRUE(map.at(key("output")).is<bool>());
        EXPECT_TRUE(map.at(key("default")).is<bool>());
    }
}
