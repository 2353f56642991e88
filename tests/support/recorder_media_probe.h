#pragma once

// Reads back the MP4 files the recorder writes, with FFmpeg's own demuxer and decoders.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pictarra::media_probe {

struct ProbedStream
{
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = FF_PROFILE_UNKNOWN;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t packets = 0; // every packet read from the file
    double firstTime = 0; // presentation times of the earliest and latest packet, seconds
    double lastTime = 0;
    AVRational frameRate { 0, 1 }; // the stream's base rate as a reader finds it (video)
    AVRational timeBase { 0, 1 };
    std::vector<int64_t> pts; // of every packet in file order, in timeBase
    bool dtsIncreasing = true; // every packet decodes strictly after the one before it
    int64_t reordered = 0; // packets shown at another time than decoded: B-frames and their refs
    // From the earliest presentation time to the end of the latest packet.
    double Span() const;
};

struct ProbedMedia
{
    std::vector<ProbedStream> streams;
    const ProbedStream *Video() const;
    const ProbedStream *Audio() const;
};

// Every stream with its packets counted; none when the file cannot be opened as media.
std::optional<ProbedMedia> ProbeMedia(const std::string &path);

// Decodes every video frame; -1 when the decoder fails on the way.
int DecodeAllVideoFrames(const std::string &path);

// The video frame at that position in presentation order (clamped to the last), as RGB.
QImage DecodeVideoFrame(const std::string &path, int index);

struct AudioSummary
{
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
    // Of the left channel without its first 0.2 s and last 0.1 s, full scale 1.0.
    double rms = 0;
    double crossingsPerSecond = 0; // sign changes: twice the frequency of a tone
};
std::optional<AudioSummary> DecodeAudio(const std::string &path);

// Every video frame in presentation order with its presentation time in seconds, as RGB, until
// `use` returns false. False when the file or its decoder fails.
bool ForEachVideoFrame(const std::string &path,
                       const std::function<bool(double time, const QImage &frame)> &use);

// The sound track's left channel as decoded, and the presentation time of its first sample.
struct DecodedAudio
{
    int sampleRate = 0;
    double startTime = 0;
    std::vector<float> left;
    double TimeOf(size_t sample) const { return startTime + double(sample) / sampleRate; }
};
std::optional<DecodedAudio> DecodeAudioSamples(const std::string &path);

// The four-letter types of the file's top-level boxes, in file order.
std::vector<std::string> TopLevelBoxes(const std::string &path);

} // namespace pictarra::media_probe
