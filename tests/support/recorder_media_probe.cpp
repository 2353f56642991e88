/*
 * Reads a recording through FFmpeg and reports on it from several sides: what its packets say
 * about timing, what its video and audio decode to, and which boxes the file is made of. The
 * decoding functions share one path: Open, FindStream, then DecodeStream, which passes each frame
 * to a callback that counts, converts or collects it. Each call opens the file anew and its owners
 * release everything on return, so no position or decoder carries over to the next call.
 */
#include "recorder_media_probe.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace pictarra::media_probe {

namespace {

// FFmpeg's closing functions take the address of a pointer and set it to null. The deleters
// receive the pointer by value, so it is their own copy that gets cleared.
struct InputCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

Input Open(const std::string &path)
{
    // The demuxer's notes on edit lists and the like are not what the tests look at.
    av_log_set_level(AV_LOG_ERROR);
    // Still null when opening fails, as FFmpeg frees the context itself in that case; the owner is
    // therefore made only after success.
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        return nullptr;
    }
    Input input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return nullptr;
    }
    return input;
}

Codec OpenDecoder(const AVStream *stream)
{
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        return nullptr;
    }
    Codec codec(avcodec_alloc_context3(decoder));
    // The stream's parameters must be in the context before it is opened, since the decoder takes
    // its setup data from them.
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return nullptr;
    }
    return codec;
}

int FindStream(AVFormatContext *input, AVMediaType type)
{
    return av_find_best_stream(input, type, -1, -1, nullptr, 0);
}

// Feeds every packet of one stream to its decoder and hands each decoded frame to `use`, which
// returns false to stop. False when decoding failed.
template<class Use> bool DecodeStream(AVFormatContext *input, int index, Use use)
{
    Codec codec = OpenDecoder(input->streams[index]);
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    if (!codec || !packet || !frame) {
        return false;
    }
    bool going = true;
    const auto drain = [&]() {
        for (;;) {
            const int result = avcodec_receive_frame(codec.get(), frame.get());
            // EAGAIN means the decoder wants another packet first, EOF that it has been flushed
            // empty. Both are normal ends of a drain.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return true;
            }
            if (result < 0) {
                return false;
            }
            // The frame is only lent: it is released right after the callback, which must copy
            // whatever it wants to keep.
            going = use(frame.get());
            av_frame_unref(frame.get());
            if (!going) {
                return true;
            }
        }
    };
    while (going && av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            // One packet can yield no frame or several, and a decoder with unread output may
            // refuse the next packet, so it is drained after each one.
            if (avcodec_send_packet(codec.get(), packet.get()) < 0 || !drain()) {
                return false;
            }
        }
        av_packet_unref(packet.get());
    }
    if (going) {
        // A null packet starts the flush: frames the decoder still holds back, for instance for
        // reordering, come out only now. This is skipped once the callback has asked to stop.
        avcodec_send_packet(codec.get(), nullptr);
        return drain();
    }
    return true;
}

} // namespace

double ProbedStream::Span() const
{
    return lastTime - firstTime;
}

// Gives the first match in file order, or null. The pointer leads into `streams`, so it is valid
// only while that list lives and is not changed.
const ProbedStream *ProbedMedia::Video() const
{
    for (const ProbedStream &s : streams) {
        if (s.type == AVMEDIA_TYPE_VIDEO) {
            return &s;
        }
    }
    return nullptr;
}

const ProbedStream *ProbedMedia::Audio() const
{
    for (const ProbedStream &s : streams) {
        if (s.type == AVMEDIA_TYPE_AUDIO) {
            return &s;
        }
    }
    return nullptr;
}

std::optional<ProbedMedia> ProbeMedia(const std::string &path)
{
    Input input = Open(path);
    if (!input) {
        return std::nullopt;
    }
    ProbedMedia media;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters *p = input->streams[i]->codecpar;
        ProbedStream s;
        s.type = p->codec_type;
        s.codec = p->codec_id;
        s.profile = p->profile;
        s.width = p->width;
        s.height = p->height;
        s.sampleRate = p->sample_rate;
        s.channels = p->ch_layout.nb_channels;
        s.frameRate = input->streams[i]->r_frame_rate;
        s.timeBase = input->streams[i]->time_base;
        // One entry per stream in the file's own order, so a packet's stream_index finds its entry
        // in the loop below.
        media.streams.push_back(s);
    }
    std::map<int, bool> seen;
    std::map<int, int64_t> lastDts;
    Packet packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        ProbedStream &s = media.streams[size_t(packet->stream_index)];
        const AVRational base = input->streams[packet->stream_index]->time_base;
        const double start = double(packet->pts) * av_q2d(base);
        const double end = double(packet->pts + packet->duration) * av_q2d(base);
        if (!seen[packet->stream_index]) {
            seen[packet->stream_index] = true;
            s.firstTime = start;
            s.lastTime = end;
        }
        // Packets arrive in decoding order, so a later packet may be shown before the first one.
        // Both ends are therefore tracked over all packets.
        s.firstTime = std::min(s.firstTime, start);
        s.lastTime = std::max(s.lastTime, end);
        // An equal value breaks the order as well. The count test spares the stream's first
        // packet, which has no predecessor.
        if (s.packets > 0 && packet->dts <= lastDts[packet->stream_index]) {
            s.dtsIncreasing = false;
        }
        lastDts[packet->stream_index] = packet->dts;
        if (packet->pts != packet->dts) {
            ++s.reordered;
        }
        s.pts.push_back(packet->pts);
        ++s.packets;
        av_packet_unref(packet.get());
    }
    return media;
}

int DecodeAllVideoFrames(const std::string &path)
{
    Input input = Open(path);
    const int index = input ? FindStream(input.get(), AVMEDIA_TYPE_VIDEO) : -1;
    if (index < 0) {
        return -1;
    }
    int frames = 0;
    const bool ok = DecodeStream(input.get(), index, [&](AVFrame *) {
        ++frames;
        return true;
    });
    return ok ? frames : -1;
}

namespace {

QImage ToImage(const AVFrame *frame)
{
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    // The size stays the same, so only the pixel format and colour range change. BGRA bytes match
    // the layout of Format_RGB32 on a little-endian machine.
    SwsContext *convert =
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    // The recorder writes BT.709, limited range.
    sws_setColorspaceDetails(convert, sws_getCoefficients(SWS_CS_ITU709), 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    uint8_t *target[] = { image.bits() };
    const int stride[] = { int(image.bytesPerLine()) };
    sws_scale(convert, frame->data, frame->linesize, 0, frame->height, target, stride);
    sws_freeContext(convert);
    return image;
}

} // namespace

QImage DecodeVideoFrame(const std::string &path, int wanted)
{
    Input input = Open(path);
    const int index = input ? FindStream(input.get(), AVMEDIA_TYPE_VIDEO) : -1;
    if (index < 0) {
        return {};
    }
    QImage image;
    int position = 0;
    DecodeStream(input.get(), index, [&](AVFrame *frame) {
        image = ToImage(frame);
        // Counting starts at 0: with `wanted` = 2 decoding goes on after frames 0 and 1 and stops
        // with frame 2 in `image`. A shorter video leaves its last frame there.
        return position++ < wanted;
    });
    return image;
}

bool ForEachVideoFrame(const std::string &path,
                       const std::function<bool(double time, const QImage &frame)> &use)
{
    Input input = Open(path);
    const int index = input ? FindStream(input.get(), AVMEDIA_TYPE_VIDEO) : -1;
    if (index < 0) {
        return false;
    }
    const AVRational base = input->streams[index]->time_base;
    // The result is true also when `use` ended the walk early; false means that decoding failed.
    return DecodeStream(input.get(), index, [&](AVFrame *frame) {
        return use(double(frame->best_effort_timestamp) * av_q2d(base), ToImage(frame));
    });
}

std::optional<DecodedAudio> DecodeAudioSamples(const std::string &path)
{
    Input input = Open(path);
    const int index = input ? FindStream(input.get(), AVMEDIA_TYPE_AUDIO) : -1;
    if (index < 0) {
        return std::nullopt;
    }
    const AVRational base = input->streams[index]->time_base;
    DecodedAudio audio;
    audio.sampleRate = input->streams[index]->codecpar->sample_rate;
    bool first = true;
    const bool ok = DecodeStream(input.get(), index, [&](AVFrame *frame) {
        // In this planar format data[0] holds the first channel alone, which is what `left`
        // collects. If the first frame has another format, the walk stops, `left` stays empty and
        // the result is nullopt.
        if (frame->format != AV_SAMPLE_FMT_FLTP) {
            return false;
        }
        if (first) {
            first = false;
            audio.startTime = double(frame->best_effort_timestamp) * av_q2d(base);
        }
        const auto *samples = reinterpret_cast<const float *>(frame->data[0]);
        audio.left.insert(audio.left.end(), samples, samples + frame->nb_samples);
        return true;
    });
    if (!ok || audio.left.empty() || audio.sampleRate == 0) {
        return std::nullopt;
    }
    return audio;
}

std::optional<AudioSummary> DecodeAudio(const std::string &path)
{
    Input input = Open(path);
    const int index = input ? FindStream(input.get(), AVMEDIA_TYPE_AUDIO) : -1;
    if (index < 0) {
        return std::nullopt;
    }
    AudioSummary summary;
    const AVCodecParameters *p = input->streams[index]->codecpar;
    summary.sampleRate = p->sample_rate;
    summary.channels = p->ch_layout.nb_channels;
    std::vector<float> left;
    const bool ok = DecodeStream(input.get(), index, [&](AVFrame *frame) {
        if (frame->format != AV_SAMPLE_FMT_FLTP) {
            return false;
        }
        const auto *samples = reinterpret_cast<const float *>(frame->data[0]);
        left.insert(left.end(), samples, samples + frame->nb_samples);
        return true;
    });
    if (!ok || left.empty() || summary.sampleRate == 0) {
        return std::nullopt;
    }
    summary.seconds = double(left.size()) / summary.sampleRate;
    // The steady part: sources start and stop within the first and last few milliseconds.
    const size_t begin = std::min(left.size(), size_t(summary.sampleRate / 5));
    // At 48000 Hz, one second of sound keeps samples 9600 up to 43200, or 0.7 s. The min calls
    // stop the unsigned subtraction from wrapping when the sound is shorter than the parts cut
    // off.
    const size_t end = left.size() - std::min(left.size() - begin, size_t(summary.sampleRate / 10));
    if (end <= begin + 1) {
        return summary;
    }
    double sum = 0;
    int64_t crossings = 0;
    for (size_t i = begin; i < end; ++i) {
        sum += double(left[i]) * left[i];
        // Zero counts as positive. A sine changes sign twice per period, so 440 Hz gives about 880
        // crossings per second.
        if (i > begin && (left[i - 1] < 0) != (left[i] < 0)) {
            ++crossings;
        }
    }
    const double steadySeconds = double(end - begin) / summary.sampleRate;
    summary.rms = std::sqrt(sum / double(end - begin));
    summary.crossingsPerSecond = double(crossings) / steadySeconds;
    return summary;
}

std::vector<std::string> TopLevelBoxes(const std::string &path)
{
    std::vector<std::string> boxes;
    std::ifstream file(path, std::ios::binary);
    for (;;) {
        unsigned char header[16];
        if (!file.read(reinterpret_cast<char *>(header), 8)) {
            break;
        }
        uint64_t size = uint64_t(header[0]) << 24 | uint64_t(header[1]) << 16 |
            uint64_t(header[2]) << 8 | header[3];
        boxes.emplace_back(reinterpret_cast<char *>(header + 4), 4);
        uint64_t headerSize = 8;
        // A size of 1 says that the real size follows the name in 8 more bytes, big-endian like
        // the short one.
        if (size == 1) {
            if (!file.read(reinterpret_cast<char *>(header + 8), 8)) {
                break;
            }
            size = 0;
            for (int i = 8; i < 16; ++i) {
                size = size << 8 | header[i];
            }
            headerSize = 16;
        }
        if (size == 0) {
            break; // to the end of the file
        }
        // The size includes the header, so it cannot be smaller; going on would make the
        // subtraction below wrap.
        if (size < headerSize) {
            boxes.emplace_back("(broken)");
            break;
        }
        // A box of 32 bytes with an 8-byte header skips 24. Seeking past the end of a file does
        // not normally fail, but the next read does, so a last box that is cut off is still
        // listed.
        file.seekg(std::streamoff(size - headerSize), std::ios::cur);
    }
    return boxes;
}

} // namespace pictarra::media_probe
