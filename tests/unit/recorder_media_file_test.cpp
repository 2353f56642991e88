// The recording's file: a hidden, exclusively held file next to its path while recording (a crash
// loses at most the last fragment, and the next recording into the folder recovers it), a regular
// MP4 with its index in front at its path once finished, and never a touched file it did not make.

#include "host/recorder/audio_encoder.h"
#include "host/recorder/media_file.h"
#include "host/recorder/recording_files.h"
#include "host/recorder/video_encoder.h"
#include "recorder_media_probe.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <filesystem>
#include <fstream>

using namespace pictarra::recorder;
using namespace pictarra::media_probe;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr int kFps = 30;

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> namesIn(const QTemporaryDir &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder.path().toStdString())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

uint32_t videoTag(const std::string &path)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        return 0;
    }
    uint32_t tag = 0;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            tag = raw->streams[i]->codecpar->codec_tag;
        }
    }
    avformat_close_input(&raw);
    return tag;
}

// What FFmpeg's demuxer and decoders complain about while reading a file back (what
// `ffmpeg -v error` would print), counted.
std::atomic<int> loggedErrors { 0 };
void countErrors(void *, int level, const char *, va_list)
{
    if (level <= AV_LOG_ERROR) {
        ++loggedErrors;
    }
}

// A recording of a moving bar with a second of sound every 30 frames.
class Recording
{
public:
    explicit Recording(bool hevc = false)
    {
        VideoEncoderSettings settings;
        settings.hevc = hevc;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.fps = kFps;
        settings.bitrate = 1'000'000;
        settings.gopSize = 2 * kFps;
        opened = video.Open(settings) == 0 && audio.Open(true) == 0;
        frame.reset(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = kWidth;
        frame->height = kHeight;
        opened = opened && av_frame_get_buffer(frame.get(), 0) == 0;
    }

    int begin(const std::string &path, bool overwrite = false)
    {
        if (!opened) {
            return AVERROR(EINVAL);
        }
        int result = file.Create(path, overwrite);
        if (result == 0) {
            result = file.AddStream(video.Context());
        }
        if (result == 0) {
            result = file.AddStream(audio.Context());
        }
        return result == 0 ? file.Begin() : result;
    }

    // Frames of the given slots, each showing the bar at its slot's place.
    void writeSlots(const std::vector<int64_t> &slotList)
    {
        const auto sink = [this](AVPacket *p) { file.Write(p, 0, video.TimeBase()); };
        for (const int64_t slot : slotList) {
            ASSERT_GE(av_frame_make_writable(frame.get()), 0);
            paintBar(int(slot));
            ASSERT_EQ(video.Encode(frame.get(), slot, sink), 0);
        }
    }

    void stepFaster()
    {
        ASSERT_EQ(video.StepFaster([this](AVPacket *p) { file.Write(p, 0, video.TimeBase()); }), 0);
    }

    void paintBar(int i)
    {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                frame->data[0][y * frame->linesize[0] + x] =
                    uint8_t(std::abs(x - (i * 4) % kWidth) < 8 ? 235 : 16);
            }
        }
        std::fill_n(frame->data[1], frame->linesize[1] * kHeight / 2, 128);
        std::fill_n(frame->data[2], frame->linesize[2] * kHeight / 2, 128);
    }

    void writeFrames(int from, int to)
    {
        const auto videoSink = [this](AVPacket *p) { file.Write(p, 0, video.TimeBase()); };
        const auto audioSink = [this](AVPacket *p) { file.Write(p, 1, AVRational { 1, 48000 }); };
        std::vector<int16_t> pcm(1600 * 2, 1000);
        for (int i = from; i < to; ++i) {
            ASSERT_GE(av_frame_make_writable(frame.get()), 0);
            paintBar(i);
            ASSERT_EQ(video.Encode(frame.get(), i, videoSink), 0);
            ASSERT_EQ(audio.Write(pcm.data(), 1600, audioSink), 0);
        }
    }

    int finish()
    {
        video.Flush([this](AVPacket *p) { file.Write(p, 0, video.TimeBase()); });
        audio.Flush([this](AVPacket *p) { file.Write(p, 1, AVRational { 1, 48000 }); });
        return file.Finish();
    }

    VideoEncoder video;
    AudioEncoder audio;
    MediaFile file;
    AvFramePtr frame;
    bool opened = false;
};

class RecorderMediaFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    std::string in(const std::string &name) const
    {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(RecorderMediaFile, RecordingCutOffPlaysUpToItsLastFragment)
{
    Recording recording;
    ASSERT_EQ(recording.begin(in("Pictarra test.mp4")), 0);
    recording.writeFrames(0, 5 * kFps);
    // Nothing at the path before the recording is finished.
    EXPECT_FALSE(fs::exists(in("Pictarra test.mp4")));
    EXPECT_EQ(recording.file.RecordingPath(), in(".Pictarra test.mp4.pictarra-recording"));
    // The process dies here: what is on disk is all there is.
    const std::string copy = in("cut off.mp4");
    fs::copy_file(recording.file.RecordingPath(), copy);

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
    EXPECT_EQ(recording.finish(), 0);
}

TEST_F(RecorderMediaFile, FinishedRecordingIsARegularMp4WithItsIndexInFront)
{
    const std::string path = in("Pictarra test.mp4");
    Recording recording;
    ASSERT_EQ(recording.begin(path), 0);
    recording.writeFrames(0, 3 * kFps);
    ASSERT_EQ(recording.finish(), 0);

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
    // Nothing is left of the recording and its rewrite but the file itself.
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "Pictarra test.mp4" });
}

// An encoder that falls behind steps to a faster search mid-recording; the file still has one set
// of headers, decode times that only grow, and every frame in its slot with its own picture.
// Gaps right after the hand-over make the new encoder's decode times reach back furthest.
TEST_F(RecorderMediaFile, SteppingToAFasterEncoderKeepsEveryFrameDecodable)
{
    struct Case
    {
        const char *name;
        std::vector<int64_t> before;
        std::vector<int64_t> after;
    };
    const auto run = [](int64_t from, int64_t to, int64_t every = 1) {
        std::vector<int64_t> slotList;
        for (int64_t s = from; s < to; s += every) {
            slotList.push_back(s);
        }
        return slotList;
    };
    const std::vector<Case> cases = {
        { "steady", run(0, 40), run(40, 90) },
        { "gaps after the step", run(0, 40), [&] {
              std::vector<int64_t> slotList { 47, 48, 55, 56, 57 };
              const auto rest = run(58, 100, 2);
              slotList.insert(slotList.end(), rest.begin(), rest.end());
              return slotList;
          }() },
        { "gaps before the step", run(0, 40, 3), run(40, 80) },
        { "one frame before the step", { 0 }, run(1, 40) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = in(std::string(c.name) + ".mp4");
        Recording recording;
        ASSERT_EQ(recording.begin(path), 0);
        ASSERT_TRUE(recording.video.CanStepFaster());
        recording.writeSlots(c.before);
        recording.stepFaster();
        EXPECT_TRUE(recording.video.SteppedFaster());
        EXPECT_FALSE(recording.video.CanStepFaster());
        recording.writeSlots(c.after);
        ASSERT_EQ(recording.finish(), 0);

        std::vector<int64_t> slotList = c.before;
        slotList.insert(slotList.end(), c.after.begin(), c.after.end());
        const auto media = ProbeMedia(path);
        ASSERT_TRUE(media.has_value());
        const ProbedStream *video = media->Video();
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->profile, FF_PROFILE_H264_HIGH);
        EXPECT_TRUE(video->dtsIncreasing);
        EXPECT_GT(video->reordered, 0); // B-frames on both sides of the step
        EXPECT_EQ(video->packets, int64_t(slotList.size()));

        size_t index = 0;
        loggedErrors = 0;
        av_log_set_callback(countErrors);
        const bool decoded = ForEachVideoFrame(path, [&](double time, const QImage &picture) {
            if (index >= slotList.size()) {
                ++index;
                return false;
            }
            const int64_t slot = slotList[index++];
            EXPECT_NEAR(time, double(slot) / kFps, 0.002) << "frame " << index - 1;
            const int bar = int(slot * 4) % kWidth;
            const int away = (bar + kWidth / 2) % kWidth;
            EXPECT_GT(qGray(picture.pixel(bar, kHeight / 2)), 200) << "slot " << slot;
            EXPECT_LT(qGray(picture.pixel(away, kHeight / 2)), 60) << "slot " << slot;
            return true;
        });
        av_log_set_callback(av_log_default_callback);
        EXPECT_TRUE(decoded);
        EXPECT_EQ(loggedErrors, 0);
        EXPECT_EQ(index, slotList.size());
    }
}

TEST_F(RecorderMediaFile, H265IsTaggedForCommonPlayers)
{
    const std::string path = in("hevc.mp4");
    Recording recording(true);
    ASSERT_EQ(recording.begin(path), 0);
    // Its encoder runs at its fastest setting from the start.
    EXPECT_FALSE(recording.video.CanStepFaster());
    recording.writeFrames(0, 3 * kFps);
    // While recording (what a crash leaves) and once finished.
    const std::string copy = in("cut off.mp4");
    fs::copy_file(recording.file.RecordingPath(), copy);
    EXPECT_EQ(videoTag(copy), MKTAG('h', 'v', 'c', '1'));
    ASSERT_EQ(recording.finish(), 0);
    EXPECT_EQ(videoTag(path), MKTAG('h', 'v', 'c', '1'));
    EXPECT_EQ(DecodeAllVideoFrames(path), 3 * kFps);
}

TEST_F(RecorderMediaFile, AFileItDidNotMakeIsReplacedOnlyByAFinishedRecordingWhenAllowed)
{
    const std::string notes = in("notes.txt");
    writeText(notes, "my notes");

    Recording refused;
    EXPECT_EQ(refused.begin(notes), AVERROR(EEXIST));
    Recording abandoned;
    ASSERT_EQ(abandoned.begin(notes, true), 0);
    abandoned.writeFrames(0, 3 * kFps);
    abandoned.file.Remove();
    EXPECT_EQ(readAll(notes), "my notes");
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "notes.txt" });

    Recording replacing;
    ASSERT_EQ(replacing.begin(notes, true), 0);
    replacing.writeFrames(0, kFps);
    EXPECT_EQ(readAll(notes), "my notes");
    ASSERT_EQ(replacing.finish(), 0);
    EXPECT_EQ(DecodeAllVideoFrames(notes), kFps);

    // A folder, or a folder that is not there, is no place for a recording.
    Recording intoFolder;
    EXPECT_EQ(intoFolder.begin(folder.path().toStdString(), true), AVERROR(EISDIR));
    Recording nowhere;
    EXPECT_EQ(nowhere.begin(in("no such folder/x.mp4")), AVERROR(ENOENT));
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "notes.txt" });

    // A link at the path is a file there, even when it leads nowhere.
    fs::create_symlink(in("nowhere"), in("link.mp4"));
    Recording throughLink;
    EXPECT_EQ(throughLink.begin(in("link.mp4")), AVERROR(EEXIST));
}

TEST_F(RecorderMediaFile, OnePathTakesOneRecordingAtATime)
{
    const std::string path = in("one.mp4");
    Recording first;
    ASSERT_EQ(first.begin(path), 0);
    first.writeFrames(0, kFps);
    Recording second;
    EXPECT_EQ(second.begin(path, true), AVERROR(EBUSY));
    ASSERT_EQ(first.finish(), 0);
    EXPECT_EQ(DecodeAllVideoFrames(path), kFps);
    // Finished, the path is an existing file like any other.
    Recording third;
    EXPECT_EQ(third.begin(path), AVERROR(EEXIST));
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "one.mp4" });
}

TEST_F(RecorderMediaFile, WhatCrashedRecordingsLeftIsRecoveredOrRemovedByTheNextOne)
{
    Recording running;
    ASSERT_EQ(running.begin(in("running.mp4")), 0);
    running.writeFrames(0, 5 * kFps);
    const std::string fragments = readAll(running.file.RecordingPath());

    // Killed after five seconds, with the last fragment half written and a rewrite under way.
    const std::string halfFragment = std::string("\0\0\x13\x88moof", 8) + std::string(100, '\0');
    writeText(in(".crashed.mp4.pictarra-recording"), fragments + halfFragment);
    writeText(in(".crashed.mp4.pictarra-finishing"), fragments.substr(0, 5000));
    // Killed before its first fragment was complete.
    writeText(in(".early.mp4.pictarra-recording"), fragments.substr(0, 700));
    // Killed after a recording whose name has been taken since.
    writeText(in(".taken.mp4.pictarra-recording"), fragments);
    writeText(in("taken.mp4"), "someone else's");
    // A rewrite whose recording reached its path before the process died.
    writeText(in(".done.mp4.pictarra-finishing"), fragments);

    Recording next;
    ASSERT_EQ(next.begin(in("next.mp4")), 0);
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string> { ".next.mp4.pictarra-recording",
                                          ".running.mp4.pictarra-recording", "crashed.mp4",
                                          "taken.mp4" }));
    EXPECT_EQ(readAll(in("taken.mp4")), "someone else's");
    const auto media = ProbeMedia(in("crashed.mp4"));
    ASSERT_TRUE(media.has_value());
    EXPECT_GE(media->Video()->packets, 3 * kFps);
    EXPECT_EQ(DecodeAllVideoFrames(in("crashed.mp4")), media->Video()->packets);
    // The half-written fragment is cut off.
    EXPECT_EQ(fs::file_size(in("crashed.mp4")), fragments.size());

    // The running recording was left alone and finishes as usual.
    running.writeFrames(5 * kFps, 6 * kFps);
    ASSERT_EQ(running.finish(), 0);
    EXPECT_EQ(DecodeAllVideoFrames(in("running.mp4")), 6 * kFps);
}

TEST(RecorderMediaFileRewrite, UnreadableRecordingIsNotRewritten)
{
    QTemporaryDir folder;
    const std::string input = folder.filePath("not a video").toStdString();
    writeText(input, "not an mp4 at all");
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(folder.filePath("out").toStdString().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    EXPECT_LT(Defragment(in, out), 0);
    EXPECT_EQ(PlayableLength(in), 0);
    ::close(in);
    ::close(out);
    EXPECT_EQ(readAll(input), "not an mp4 at all");
}
