// The recorded video's timing and size: frames on a constant-rate grid that any player or
// re-encoder reads without complaint, B-frames in decode order, and a still screen that costs
// next to nothing under the default rate control.

#include "tests/e2e/recorder_fixture.h"
#include "tests/e2e/support/wait.h"

#include <algorithm>
#include <sched.h>
#include <filesystem>
#include <set>
#include <string_view>

using namespace pictarra;
using namespace pictarra::e2e;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResult;
using media_probe::ProbedStream;

namespace {

// Keeps the threads started by this thread while it lives (the recorder's capture, conversion and
// encoder threads) on one processor, so that the encoder is the slowest step on any machine.
class OneProcessor
{
public:
    OneProcessor()
    {
        m_saved = sched_getaffinity(0, sizeof m_before, &m_before) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        m_pinned = m_saved && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_before {};
    bool m_saved = false;
    bool m_pinned = false;
};

EncodableValue key(const char *name)
{
    return EncodableValue(name);
}

EncodableMap noAudio()
{
    return { { key("systemAudio"), EncodableValue(false) } };
}

using RecorderVideo = RecorderTest;

// The still test picture (helper recorder_still_scene), shown until the object goes.
std::unique_ptr<ChildProcess> startStillScene(QRect area)
{
    auto scene = std::make_unique<ChildProcess>(
        helperPath("recorder_still_scene"),
        QStringList { QString::number(area.x()), QString::number(area.y()),
                      QString::number(area.width()), QString::number(area.height()) });
    EXPECT_TRUE(scene->start()) << scene->errorString().toStdString();
    EXPECT_TRUE(scene->waitForOutput("shown", kDefaultWait));
    return scene;
}

// The frame slots (presentation time × rate) of every packet, in presentation order; each must
// be a whole slot, and no slot may hold two frames.
std::vector<int64_t> frameSlots(const ProbedStream &video, int fps)
{
    std::vector<int64_t> taken;
    for (const int64_t pts : video.pts) {
        const int64_t scaled = pts * video.timeBase.num * fps;
        EXPECT_EQ(scaled % video.timeBase.den, 0) << "pts " << pts << " is between two slots";
        taken.push_back(scaled / video.timeBase.den);
    }
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::set<int64_t>(taken.begin(), taken.end()).size(), taken.size())
        << "two frames share a slot";
    return taken;
}

// The encoder settings libx264 writes into the stream where each encoder starts ("... options:
// cabac=1 ref=1 ... subme=1 ..."), one text per encoder, in file order.
std::vector<std::string> encoderOptionTexts(const std::string &path)
{
    std::vector<std::string> texts;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        return texts;
    }
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(raw, packet) >= 0) {
        const std::string_view data(reinterpret_cast<const char *>(packet->data),
                                    size_t(packet->size));
        if (const size_t at = data.find("options: "); at != std::string_view::npos) {
            const size_t end = data.find('\0', at);
            texts.emplace_back(data.substr(at, end == std::string_view::npos ? end : end - at));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&raw);
    return texts;
}

int64_t fileSize(const std::string &path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : int64_t(size);
}

// The stop reply tells what became of the frames: each slot holds a written frame or counts as
// dropped.
void expectTheReplyCountsEverySlot(const MethodResult &stopped, const ProbedStream &video,
                                   const std::vector<int64_t> &grid)
{
    const auto *counts = stopped.value.getIf<EncodableMap>();
    ASSERT_NE(counts, nullptr);
    const auto written = counts->at(key("framesWritten")).asInteger();
    const auto dropped = counts->at(key("framesDropped")).asInteger();
    ASSERT_TRUE(written && dropped);
    EXPECT_EQ(*written, video.packets);
    EXPECT_EQ(*written + *dropped, grid.back() + 1);
}

} // namespace

TEST_F(RecorderVideo, FramesSitOnAConstantRateGridAcrossAPauseAndTheReplyCountsThem)
{
    const QRect area(0, 0, 1920, 1080);
    const auto scene = startMovingScene(area);
    ASSERT_TRUE(invoke("start", startArguments(area, "grid.mp4", noAudio())).isSuccess());
    runEventsFor(std::chrono::milliseconds(1500));
    ASSERT_TRUE(invoke("pause").isSuccess());
    runEventsFor(std::chrono::milliseconds(700));
    ASSERT_TRUE(invoke("resume").isSuccess());
    runEventsFor(std::chrono::milliseconds(1500));
    const MethodResult stopped = invoke("stop");
    ASSERT_TRUE(stopped.isSuccess());

    const std::string file = path("grid.mp4");
    const auto media = media_probe::ProbeMedia(file);
    ASSERT_TRUE(media.has_value());
    const ProbedStream *video = media->Video();
    ASSERT_NE(video, nullptr);
    // Players and re-encoders see the nominal rate, not a clock's resolution.
    EXPECT_EQ(video->frameRate.num, 30);
    EXPECT_EQ(video->frameRate.den, 1);
    EXPECT_TRUE(video->dtsIncreasing);
    // B-frames: some frames are decoded before they are shown.
    EXPECT_GT(video->reordered, 0);
    EXPECT_EQ(media_probe::DecodeAllVideoFrames(file), video->packets);

    const std::vector<int64_t> grid = frameSlots(*video, 30);
    ASSERT_FALSE(grid.empty());
    EXPECT_EQ(grid.front(), 0);
    // The pause leaves no hole in the time line: 3 s recorded, 90 slots at most.
    EXPECT_NEAR(double(grid.back() + 1), 90.0, 9.0);

    expectTheReplyCountsEverySlot(stopped, *video, grid);
}

// 4K at 60 frames a second on one processor is more than libx264's usual setting manages on any
// machine: the encoder steps to its faster search, and the file stays whole across the hand-over.
TEST_F(RecorderVideo, EncoderThatFallsBehindStepsFasterAndTheFileStaysWhole)
{
    const QRect area(0, 0, 3840, 2160);
    const auto scene = startMovingScene(area, 60);
    EncodableMap extra = noAudio();
    extra[key("codec")] = EncodableValue("h264");
    extra[key("fps")] = EncodableValue(60);
    MethodResult stopped;
    {
        const OneProcessor oneProcessor;
        ASSERT_TRUE(oneProcessor.pinned());
        ASSERT_TRUE(invoke("start", startArguments(area, "fast.mp4", extra)).isSuccess());
        runEventsFor(std::chrono::seconds(5));
        stopped = invoke("stop");
    }
    ASSERT_TRUE(stopped.isSuccess());

    const std::string file = path("fast.mp4");
    const std::vector<std::string> encoders = encoderOptionTexts(file);
    ASSERT_EQ(encoders.size(), 2u) << "the encoder did not step (or stepped twice)";
    EXPECT_NE(encoders[0].find(" subme=1 "), std::string::npos) << encoders[0];
    EXPECT_NE(encoders[1].find(" subme=0 "), std::string::npos) << encoders[1];

    const auto media = media_probe::ProbeMedia(file);
    ASSERT_TRUE(media.has_value());
    const ProbedStream *video = media->Video();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->profile, FF_PROFILE_H264_HIGH);
    EXPECT_TRUE(video->dtsIncreasing);
    EXPECT_EQ(media_probe::DecodeAllVideoFrames(file), video->packets);
    const std::vector<int64_t> grid = frameSlots(*video, 60);
    ASSERT_FALSE(grid.empty());
    expectTheReplyCountsEverySlot(stopped, *video, grid);

    // The reply says from when on the faster setting was used: after a second behind at least.
    const auto *reply = stopped.value.getIf<EncodableMap>();
    ASSERT_NE(reply, nullptr);
    const auto from = reply->find(key("fasterEncoderFrom"));
    ASSERT_NE(from, reply->end()) << "the reply does not say the encoder stepped";
    ASSERT_TRUE(from->second.is<double>());
    EXPECT_GE(from->second.get<double>(), 1.0);
    EXPECT_LE(from->second.get<double>(), 5.0);
}

TEST_F(RecorderVideo, StillScreenUnderVbrCostsAboutWhatConstantQualityCosts)
{
    // A small area keeps the automatic bitrate at its floor of 4 Mbit/s: a rate control that
    // spends the bitrate whatever the picture fills 1.5 MB in these 3 s.
    const QRect area(200, 150, 640, 360);
    const auto scene = startStillScene(area);
    record(area, "vbr.mp4", std::chrono::seconds(3), noAudio());
    EncodableMap quality = noAudio();
    quality[key("rateControl")] = EncodableValue("quality");
    quality[key("quality")] = EncodableValue(70);
    record(area, "quality.mp4", std::chrono::seconds(3), quality);

    const int64_t vbr = fileSize(path("vbr.mp4"));
    const int64_t constantQuality = fileSize(path("quality.mp4"));
    ASSERT_GT(vbr, 0);
    ASSERT_GT(constantQuality, 0);
    EXPECT_LE(double(vbr), 1.5 * double(constantQuality))
        << "VBR " << vbr << " bytes, constant quality " << constantQuality << " bytes";
    // Still well-formed: every frame decodes.
    const auto media = media_probe::ProbeMedia(path("vbr.mp4"));
    ASSERT_TRUE(media.has_value());
    EXPECT_EQ(media_probe::DecodeAllVideoFrames(path("vbr.mp4")), media->Video()->packets);
}
