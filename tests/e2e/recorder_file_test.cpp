// Real recordings on the test desktop with its PulseAudio server (a 440 Hz tone plays into the
// default sink, the microphone "mic" hears 880 Hz), read back with FFmpeg.

#include "tests/e2e/recorder_fixture.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <fstream>

using namespace pictarra;
using namespace pictarra::e2e;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResult;
using media_probe::ProbedMedia;

namespace {

EncodableValue key(const char *name)
{
    return EncodableValue(name);
}

const EncodableMap kNoAudio { { key("systemAudio"), EncodableValue(false) } };

ProbedMedia probe(const std::string &path)
{
    const auto media = media_probe::ProbeMedia(path);
    EXPECT_TRUE(media.has_value()) << path;
    return media.value_or(ProbedMedia {});
}

QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y);
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
        std::abs(qBlue(a) - qBlue(b));
}

using RecorderFile = RecorderTest;

} // namespace

TEST_F(RecorderFile, MovingPictureAt1080p30WithTheComputersSound)
{
    const QRect area(0, 0, 1920, 1080);
    const auto scene = startMovingScene(area);
    const MethodResult started = invoke("start", startArguments(area, "moving.mp4"));
    ASSERT_TRUE(started.isSuccess()) << started.errorMessage.value_or("");
    EXPECT_EQ(started.value,
              EncodableValue(EncodableMap { { key("width"), EncodableValue(1920) },
                                            { key("height"), EncodableValue(1080) },
                                            { key("codec"), EncodableValue("H.264") } }));
    runEventsFor(std::chrono::seconds(3));
    ASSERT_TRUE(invoke("stop").isSuccess());

    const std::string file = path("moving.mp4");
    const ProbedMedia media = probe(file);
    ASSERT_EQ(media.streams.size(), 2u);
    const auto *video = media.Video();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, AV_CODEC_ID_H264);
    EXPECT_EQ(video->profile, FF_PROFILE_H264_HIGH);
    EXPECT_EQ(video->width, 1920);
    EXPECT_EQ(video->height, 1080);
    // Never more frames than the rate allows; fewer only when the machine falls behind (the
    // recorder drops a frame rather than queue it; whether it keeps up is the benchmark's job).
    EXPECT_LE(video->packets, 99);
    EXPECT_GE(video->packets, 45);
    EXPECT_NEAR(video->Span(), 3.0, 0.3);
    EXPECT_EQ(media_probe::DecodeAllVideoFrames(file), video->packets);
    // The picture moves: two frames a second apart differ.
    EXPECT_NE(media_probe::DecodeVideoFrame(file, 10), media_probe::DecodeVideoFrame(file, 40));

    const auto *audio = media.Audio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, AV_CODEC_ID_AAC);
    const auto sound = media_probe::DecodeAudio(file);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->sampleRate, 48000);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_NEAR(sound->seconds, 3.0, 0.3);
    EXPECT_GT(sound->rms, 0.1);
    // 440 Hz crosses zero 880 times a second.
    EXPECT_NEAR(sound->crossingsPerSecond, 880.0, 88.0);

    // Finished as a regular MP4 with its index in front.
    const auto boxes = media_probe::TopLevelBoxes(file);
    EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"),
              std::find(boxes.begin(), boxes.end(), "mdat"));
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0);
}

TEST_F(RecorderFile, WholeMonitorAbove4KIsH265)
{
    XDisplay display;
    ASSERT_GT(display.screenSize().width(), 4096) << "needs a desktop above 4K";
    EncodableMap arguments { { key("monitorAtCursor"), EncodableValue(true) },
                             { key("path"), EncodableValue(path("large.mp4")) },
                             { key("fps"), EncodableValue(5) },
                             { key("systemAudio"), EncodableValue(false) } };
    const MethodResult started = invoke("start", EncodableValue(arguments));
    ASSERT_TRUE(started.isSuccess()) << started.errorMessage.value_or("");
    const auto &info = started.value.get<EncodableMap>();
    EXPECT_EQ(info.at(key("codec")), EncodableValue("H.265"));
    EXPECT_EQ(info.at(key("width")), EncodableValue(display.screenSize().width()));
    runEventsFor(std::chrono::milliseconds(1500));
    ASSERT_TRUE(invoke("stop").isSuccess());

    const ProbedMedia media = probe(path("large.mp4"));
    ASSERT_EQ(media.streams.size(), 1u);
    EXPECT_EQ(media.Video()->codec, AV_CODEC_ID_HEVC);
    EXPECT_EQ(media.Video()->profile, FF_PROFILE_HEVC_MAIN);
    EXPECT_EQ(media.Video()->width, display.screenSize().width());
    EXPECT_EQ(media.Video()->height, display.screenSize().height());
    EXPECT_GE(media.Video()->packets, 1);

    // The same monitor in H.264 is refused before any file exists.
    arguments[key("codec")] = EncodableValue("h264");
    arguments[key("path")] = EncodableValue(path("refused.mp4"));
    EXPECT_EQ(invoke("start", EncodableValue(arguments)),
              MethodResult::error("start_failed",
                                  std::string("H.264 can't encode above 4K. Choose H.265 (HEVC) or "
                                              "Auto for this resolution.")));
    EXPECT_FALSE(std::filesystem::exists(path("refused.mp4")));
}

TEST_F(RecorderFile, PausedTimeIsLeftOutOfPictureAndSound)
{
    const QRect area(0, 0, 640, 480);
    const auto scene = startMovingScene(area);
    ASSERT_TRUE(invoke("start", startArguments(area, "paused.mp4")).isSuccess());
    runEventsFor(std::chrono::seconds(1));
    EXPECT_TRUE(invoke("pause").isSuccess());
    EXPECT_TRUE(invoke("pause").isSuccess());
    EXPECT_TRUE(handler->Recorder().IsPaused());
    runEventsFor(std::chrono::milliseconds(1500));
    EXPECT_TRUE(invoke("resume").isSuccess());
    EXPECT_FALSE(handler->Recorder().IsPaused());
    runEventsFor(std::chrono::seconds(1));
    ASSERT_TRUE(invoke("stop").isSuccess());

    const ProbedMedia media = probe(path("paused.mp4"));
    EXPECT_NEAR(media.Video()->Span(), 2.0, 0.35);
    EXPECT_LE(media.Video()->packets, 69);
    EXPECT_GE(media.Video()->packets, 30);
    const auto sound = media_probe::DecodeAudio(path("paused.mp4"));
    ASSERT_TRUE(sound.has_value());
    EXPECT_NEAR(sound->seconds, 2.0, 0.35);
}

TEST_F(RecorderFile, OverlaySentWhileIdleIsDrawnFromTheFirstFrameOfTheNextRecordingOnly)
{
    const QRect area(400, 300, 640, 480);
    const SolidWindow grey(area, 0x808080);
    // 4 x 2 premultiplied RGBA: the top-left pixel opaque red, the rest clear. Stretched over the
    // video it covers the top-left quarter.
    engine::ByteList rgba(4 * 2 * 4, 0);
    rgba[0] = 255;
    rgba[3] = 255;
    ASSERT_TRUE(invoke("setOverlay",
                       EncodableMap { { key("rgba"), EncodableValue(rgba) },
                                      { key("width"), EncodableValue(4) },
                                      { key("height"), EncodableValue(2) } })
                    .isSuccess());
    record(area, "overlay.mp4", std::chrono::milliseconds(700), kNoAudio);

    const QImage first = media_probe::DecodeVideoFrame(path("overlay.mp4"), 0);
    ASSERT_EQ(first.size(), QSize(640, 480));
    // The overlay pixel's middle in the video is at (80, 120); stretching blends towards the
    // clear neighbours from there on.
    EXPECT_LT(distance(pixel(first, 80, 120), qRgb(255, 0, 0)), 30);
    EXPECT_LT(distance(pixel(first, 40, 60), qRgb(255, 0, 0)), 30);
    EXPECT_LT(distance(pixel(first, 400, 40), qRgb(128, 128, 128)), 12);
    EXPECT_LT(distance(pixel(first, 80, 400), qRgb(128, 128, 128)), 12);

    // Not sent again: the next recording has none.
    record(area, "no overlay.mp4", std::chrono::milliseconds(500), kNoAudio);
    const QImage next = media_probe::DecodeVideoFrame(path("no overlay.mp4"), 0);
    EXPECT_LT(distance(pixel(next, 40, 40), qRgb(128, 128, 128)), 12);
}

TEST_F(RecorderFile, PointerIsDrawnOnlyWhenAsked)
{
    const QRect area(200, 200, 320, 240);
    const SolidWindow background(area, 0x2060A0);
    XDisplay display;
    display.movePointer(area.center());
    display.sync();

    const auto pointerPixels = [&](const std::string &file) {
        const QImage frame = media_probe::DecodeVideoFrame(file, 3);
        int changed = 0;
        const QPoint centre = area.center() - area.topLeft();
        for (int y = centre.y() - 20; y < centre.y() + 20; ++y) {
            for (int x = centre.x() - 20; x < centre.x() + 20; ++x) {
                changed += distance(frame.pixel(x, y), qRgb(0x20, 0x60, 0xA0)) > 60 ? 1 : 0;
            }
        }
        return changed;
    };
    record(area, "pointer.mp4", std::chrono::milliseconds(500), kNoAudio);
    EncodableMap noCursor = kNoAudio;
    noCursor[key("cursor")] = EncodableValue(false);
    record(area, "no pointer.mp4", std::chrono::milliseconds(500), noCursor);

    EXPECT_GT(pointerPixels(path("pointer.mp4")), 20);
    EXPECT_EQ(pointerPixels(path("no pointer.mp4")), 0);
}

TEST_F(RecorderFile, MicrophoneAloneAndSourcesThatDoNotOpen)
{
    const QRect area(0, 0, 320, 240);
    record(area, "microphone.mp4", std::chrono::milliseconds(1500),
           { { key("systemAudio"), EncodableValue(false) },
             { key("microphone"), EncodableValue(true) },
             { key("microphoneDevice"), EncodableValue("mic") } });
    const auto sound = media_probe::DecodeAudio(path("microphone.mp4"));
    ASSERT_TRUE(sound.has_value());
    EXPECT_GT(sound->rms, 0.1);
    EXPECT_NEAR(sound->crossingsPerSecond, 1760.0, 176.0);

    // A device that does not exist is left out without a word: no sound track at all.
    record(area, "no sound.mp4", std::chrono::milliseconds(500),
           { { key("systemAudioDevice"), EncodableValue("no_such_sink") } });
    const ProbedMedia media = probe(path("no sound.mp4"));
    EXPECT_EQ(media.streams.size(), 1u);
    EXPECT_EQ(media.Audio(), nullptr);
}

TEST_F(RecorderFile, StopRightAfterStartLeavesNoFile)
{
    XDisplay display;
    const QRect whole(QPoint(0, 0), display.screenSize());
    // Both calls leave before either is answered: the stop is handled right after the start.
    auto start = client->invokeMethod("start", startArguments(whole, "empty.mp4", kNoAudio));
    auto stop = client->invokeMethod("stop");
    const MethodResult started = QCoro::waitFor(start);
    const MethodResult stopped = QCoro::waitFor(stop);
    ASSERT_TRUE(started.isSuccess()) << started.errorMessage.value_or("");
    EXPECT_EQ(stopped,
              MethodResult::error("stop_failed", std::string("No video frames were captured")));
    EXPECT_FALSE(std::filesystem::exists(path("empty.mp4")));
    EXPECT_FALSE(handler->Recorder().IsRecording());
}

TEST_F(RecorderFile, FailedStartsLeaveTheRecorderIdle)
{
    struct Case
    {
        EncodableMap arguments;
        std::string text;
    };
    const Case cases[] = {
        { { { key("path"), EncodableValue(path("a.mp4")) } },
          "The area to record (0,0)-(0,0) is off screen" },
        // The rounding of logical coordinates drops the fraction of -499.5.
        { startArguments(QRect(-500, -500, 100, 100), "b.mp4"),
          "The area to record (-499,-499)-(-399,-399) is off screen" },
        { startArguments(QRect(0, 0, 63, 500), "c.mp4"), "The area to record is too small" },
        // FFmpeg's AVERROR(ENOENT), -2, and AVERROR(EISDIR), -21, each with its words.
        { startArguments(QRect(0, 0, 640, 480), "no such folder/d.mp4"),
          "Creating the video file failed (0xFFFFFFFE): No such file or directory: " +
              path("no such folder/d.mp4") },
        { startArguments(QRect(0, 0, 640, 480), "."),
          "Creating the video file failed (0xFFFFFFEB): Is a directory: " + path(".") },
    };
    for (const Case &c : cases) {
        const MethodResult result = invoke("start", EncodableValue(c.arguments));
        EXPECT_EQ(result.errorCode, "start_failed");
        EXPECT_EQ(result.errorMessage.value_or("(none)"), c.text);
        EXPECT_FALSE(handler->Recorder().IsRecording());
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path().toStdString()));

    // A second start is refused and the first recording goes on to a good file.
    ASSERT_TRUE(
        invoke("start", startArguments(QRect(0, 0, 320, 240), "first.mp4", kNoAudio)).isSuccess());
    EXPECT_EQ(invoke("start", startArguments(QRect(0, 0, 640, 480), "second.mp4")),
              MethodResult::error("start_failed", std::string("Already recording")));
    EXPECT_TRUE(handler->Recorder().IsRecording());
    runEventsFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(invoke("stop").isSuccess());
    EXPECT_EQ(probe(path("first.mp4")).Video()->width, 320);
    EXPECT_FALSE(std::filesystem::exists(path("second.mp4")));
}

TEST_F(RecorderFile, AFileAtThePathIsLeftAloneUnlessReplacedByAFinishedRecording)
{
    const QRect area(0, 0, 320, 240);
    const std::string notes = path("notes.txt");
    std::ofstream(notes) << "my notes";
    const auto content = [&] {
        std::ifstream in(notes, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Refused as it is: an existing file is no fresh name.
    EXPECT_EQ(
        invoke("start", startArguments(area, "notes.txt", kNoAudio)),
        MethodResult::error("start_failed",
                            "Creating the video file failed (0xFFFFFFEF): File exists: " + notes));
    // Allowed to replace it, a recording that fails leaves it as it was (the whole screen, so
    // that the stop comes before the first frame, as in StopRightAfterStartLeavesNoFile).
    EncodableMap replace = kNoAudio;
    replace[key("overwrite")] = EncodableValue(true);
    XDisplay display;
    const QRect whole(QPoint(0, 0), display.screenSize());
    auto start = client->invokeMethod("start", startArguments(whole, "notes.txt", replace));
    auto stop = client->invokeMethod("stop");
    ASSERT_TRUE(QCoro::waitFor(start).isSuccess());
    EXPECT_EQ(QCoro::waitFor(stop),
              MethodResult::error("stop_failed", std::string("No video frames were captured")));
    EXPECT_EQ(content(), "my notes");
    // A cancelled recording leaves nothing, however much it had recorded.
    ASSERT_TRUE(invoke("start", startArguments(area, "notes.txt", replace)).isSuccess());
    runEventsFor(std::chrono::milliseconds(700));
    handler->Recorder().Cancel();
    EXPECT_FALSE(handler->Recorder().IsRecording());
    EXPECT_EQ(content(), "my notes");
    EXPECT_TRUE(invoke("stop").isSuccess());
    // Until the recording is finished the file stays as it was; then it is the recording.
    ASSERT_TRUE(invoke("start", startArguments(area, "notes.txt", replace)).isSuccess());
    runEventsFor(std::chrono::milliseconds(700));
    EXPECT_EQ(content(), "my notes");
    ASSERT_TRUE(invoke("stop").isSuccess());
    EXPECT_EQ(probe(notes).Video()->width, 320);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
}
