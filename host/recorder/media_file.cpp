#include "host/recorder/media_file.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace pictarra::recorder {

namespace {

struct DictionaryDeleter
{
    void operator()(AVDictionary *d) const { av_dict_free(&d); }
};

// The hidden file next to the recording that Defragment writes before it replaces the original.
std::string FinishingPath(const std::string &path)
{
    const std::filesystem::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".finishing")).string();
}

} // namespace

MediaFile::~MediaFile() = default;

int MediaFile::Create(const std::string &filePath)
{
    path = filePath;
    AVFormatContext *raw = nullptr;
    int result = avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str());
    if (result < 0) {
        return result;
    }
    output.reset(raw);
    result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        output.reset();
        return result;
    }
    created = true;
    return 0;
}

int MediaFile::AddStream(const AVCodecContext *encoder)
{
    AVStream *stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) {
        return AVERROR(ENOMEM);
    }
    stream->time_base = encoder->time_base;
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        // Time stamps are frame slots: the nominal rate is the real one.
        stream->avg_frame_rate = encoder->framerate;
        stream->r_frame_rate = encoder->framerate;
    }
    return avcodec_parameters_from_context(stream->codecpar, encoder);
}

int MediaFile::Begin()
{
    AVDictionary *raw = nullptr;
    av_dict_set(&raw, "movflags", "frag_keyframe+delay_moov+default_base_moof", 0);
    av_dict_set(&raw, "frag_duration", "2000000", 0);
    std::unique_ptr<AVDictionary, DictionaryDeleter> options(raw);
    // Each fragment reaches the disk as soon as it is complete.
    output->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    raw = options.release();
    const int result = avformat_write_header(output.get(), &raw);
    options.reset(raw);
    begun = result >= 0;
    return result < 0 ? result : 0;
}

int MediaFile::Write(AVPacket *packet, int streamIndex, AVRational timeBase)
{
    packet->stream_index = streamIndex;
    av_packet_rescale_ts(packet, timeBase, output->streams[streamIndex]->time_base);
    return av_interleaved_write_frame(output.get(), packet);
}

int MediaFile::Finish()
{
    int result = begun ? av_write_trailer(output.get()) : AVERROR(EINVAL);
    if (output && output->pb) {
        const int closed = avio_closep(&output->pb);
        if (result >= 0 && closed < 0) {
            result = closed;
        }
    }
    output.reset();
    return result < 0 ? result : 0;
}

void MediaFile::Remove()
{
    output.reset();
    if (created) {
        std::remove(path.c_str());
        created = false;
    }
}

int Defragment(const std::string &path)
{
    AVFormatContext *raw = nullptr;
    int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        return result;
    }
    AvInputPtr input(raw);
    result = avformat_find_stream_info(input.get(), nullptr);
    if (result < 0) {
        return result;
    }

    const std::string temporary = FinishingPath(path);
    raw = nullptr;
    result = avformat_alloc_output_context2(&raw, nullptr, "mp4", temporary.c_str());
    if (result < 0) {
        return result;
    }
    AvOutputPtr output(raw);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(output.get(), nullptr);
        if (!stream) {
            return AVERROR(ENOMEM);
        }
        result = avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
        if (result < 0) {
            return result;
        }
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
    }

    result = avio_open(&output->pb, temporary.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        return result;
    }
    const auto fail = [&](int code) {
        output.reset();
        std::remove(temporary.c_str());
        return code;
    };

    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (result < 0) {
        return fail(result);
    }
    AvPacketPtr packet(av_packet_alloc());
    if (!packet) {
        return fail(AVERROR(ENOMEM));
    }
    while ((result = av_read_frame(input.get(), packet.get())) >= 0) {
        const int index = packet->stream_index;
        av_packet_rescale_ts(packet.get(), input->streams[index]->time_base,
                             output->streams[index]->time_base);
        packet->pos = -1;
        result = av_interleaved_write_frame(output.get(), packet.get());
        if (result < 0) {
            return fail(result);
        }
    }
    if (result != AVERROR_EOF) {
        return fail(result);
    }
    result = av_write_trailer(output.get());
    if (result < 0) {
        return fail(result);
    }
    result = avio_closep(&output->pb);
    if (result < 0) {
        return fail(result);
    }
    output.reset();
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        return AVERROR(error);
    }
    return 0;
}

} // namespace pictarra::recorder
