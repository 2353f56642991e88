// The recording's file: fragments on disk while recording (a crash loses at most the last one),
// a regular MP4 with its index in front once finished, nothing at all when it holds no video.

#include "host/recorder/audio_encoder.h"
#include "host/recorder/media_file.h"
#include "host/recorder/video_encoder.h"
#include "recorder_media_probe.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace pictarra::recorder;
using namespace pictarra::media_probe;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr int kFps = 30;

class RecorderMediaFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("Pictarra test.mp4").toStdString();
        VideoEncoderSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.fps = kFps;
        settings.bitrate = 1'000'000;
        settings.gopSize = 2 * kFps;
        ASSERT_EQ(video.Open(settings), 0);
        ASSERT_EQ(audio.Open(true), 0);
        ASSERT_EQ(file.Create(path), 0);
        ASSERT_EQ(file.AddStream(video.Context()), 0);
        ASSERT_EQ(file.AddStream(audio.Context()), 0);
        ASSERT_EQ(file.Begin(), 0);
        frame.reset(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = kWidth;
        frame->height = kHeight;
        ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    }

    // Frame i shows a bar at a place of its own, with a second of audio every 30 frames.
    void writeFrames(int from, int to)
    {
        const auto videoSink = [this](AVPacket *p) { file.Write(p, 0, video.TimeBase()); };
        const auto audioSink = [this](AVPacket *p) { file.Write(p, 1, AVRational { 1, 48000 }); };
        std::vector<int16_t> pcm(1600 * 2, 1000);
        for (int i = from; i < to; ++i) {
            ASSERT_GE(av_frame_make_writable(frame.get()), 0);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    frame->data[0][y * frame->linesize[0] + x] =
                        uint8_t(std::abs(x - (i * 4) % kWidth) < 8 ? 235 : 16);
                }
            }
            std::fill_n(frame->data[1], frame->linesize[1] * kHeight / 2, 128);
            std::fill_n(frame->data[2], frame->linesize[2] * kHeight / 2, 128);
            ASSERT_EQ(video.Encode(frame.get(), i, videoSink), 0);
            ASSERT_EQ(audio.Write(pcm.data(), 1600, audioSink), 0);
        }
    }

    void finish()
    {
        ASSERT_EQ(video.Flush([this](AVPacket *p) { file.Write(p, 0, video.TimeBase()); }),
                  0);
        ASSERT_EQ(audio.Flush([this](AVPacket *p) {
            file.Write(p, 1, AVRational { 1, 48000 });
        }),
                  0);
        ASSERT_EQ(file.Finish(), 0);
    }

    QTemporaryDir folder;
    std::string path;
    VideoEncoder video;
    AudioEncoder audio;
    MediaFile file;
    AvFramePtr frame;
};

} // namespace

TEST_F(RecorderMediaFile, RecordingCutOffPlaysUpToItsLastFragment)
{
    writeFrames(0, 5 * kFps);
    // The process dies here: what is on disk is all there is.
    const std::string copy = folder.filePath("cut off.mp4").toStdString();
    std::filesystem::copy_file(path, copy);

    const auto boxes = TopLevelBoxes(copy);
    EXPECT_GE(std::count(boxes.begin(), boxes.end(), "moof"), 2);
    const auto media = ProbeMedia(copy);
    ASSERT_TRUE(media.has_value());
    ASSERT_NE(media->Video(), nullptr);
    // Fragments end at most every two seconds; the encoder still holds a few frames back.
    EXPECT_GE(media->Video()->packets, 3 * kFps);
    EXPECT_LT(media->Video()->packets, 5 * kFps);
    EXPECT_EQ(DecodeAllVideoFrames(copy), media->Video()->packets);
    ASSERT_NE(media->Audio(), nullptr);
    EXPECT_GE(media->Audio()->Span(), 2.5);
    finish();
}

TEST_F(RecorderMediaFile, FinishedRecordingIsARegularMp4WithItsIndexInFront)
{
    writeFrames(0, 3 * kFps);
    finish();
    ASSERT_EQ(Defragment(path), 0);

    const auto boxes = TopLevelBoxes(path);
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "ftyp");
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    EXPECT_LT(moov, mdat);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0);

    const auto media = ProbeMedia(path);
    ASSERT_TRUE(media.has_value());
    EXPECT_EQ(media->Video()->codec, AV_CODEC_ID_H264);
    EXPECT_EQ(media->Video()->profile, FF_PROFILE_H264_HIGH);
    EXPECT_EQ(media->Video()->packets, 3 * kFps);
    EXPECT_NEAR(media->Video()->Span(), 3.0, 0.05);
    EXPECT_EQ(DecodeAllVideoFrames(path), 3 * kFps);
    EXPECT_EQ(media->Audio()->codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(media->Audio()->sampleRate, 48000);
    EXPECT_EQ(media->Audio()->channels, 2);
    EXPECT_NEAR(media->Audio()->Span(), 3.0, 0.1);
    // Nothing is left of the rewrite but the file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(RecorderMediaFile, RemovingDeletesOnlyWhatWasCreated)
{
    writeFrames(0, 3);
    EXPECT_TRUE(std::filesystem::exists(path));
    file.Remove();
    EXPECT_FALSE(std::filesystem::exists(path));

    // A file that could not be created leaves nothing to remove, not even someone else's.
    MediaFile refused;
    const std::string elsewhere = folder.filePath("no such folder/x.mp4").toStdString();
    EXPECT_LT(refused.Create(elsewhere), 0);
    EXPECT_FALSE(refused.IsCreated());
    refused.Remove();
}

TEST(RecorderMediaFileRewrite, UnreadableFileStaysAsItWas)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("not a video.mp4").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        out << "not an mp4 at all";
    }
    EXPECT_LT(Defragment(path), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "not an mp4 at all");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
}
