#include "host/recorder/media_file.h"

#include "host/recorder/recording_files.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace pictarra::recorder {

namespace {

struct DictionaryDeleter
{
    void operator()(AVDictionary *d) const { av_dict_free(&d); }
};

// Common players accept H.265 in MP4 only with the parameter sets in the sample description
// ("hvc1"), which is where the encoder's global header puts them anyway.
void TagForPlayers(AVCodecParameters *parameters)
{
    parameters->codec_tag =
        parameters->codec_id == AV_CODEC_ID_HEVC ? MKTAG('h', 'v', 'c', '1') : 0;
}

// An output context whose file is written through `io`, which stays the caller's.
int OpenOutput(DescriptorIo &io, AvOutputPtr &output)
{
    if (!io.Context()) {
        return AVERROR(ENOMEM);
    }
    AVFormatContext *raw = nullptr;
    const int result = avformat_alloc_output_context2(&raw, nullptr, "mp4", nullptr);
    if (result < 0) {
        return result;
    }
    raw->pb = io.Context();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    output.reset(raw);
    return 0;
}

// Moving the index to the front makes the muxer read back what it wrote: from the same
// descriptor, never by the file's name.
int OpenForReadingBack(AVFormatContext *s, AVIOContext **pb, const char *, int flags,
                       AVDictionary **)
{
    if (flags & AVIO_FLAG_WRITE) {
        return AVERROR(EPERM);
    }
    auto io = std::make_unique<DescriptorIo>(*static_cast<const int *>(s->opaque), false);
    if (!io->Context()) {
        return AVERROR(ENOMEM);
    }
    *pb = io.release()->Context();
    return 0;
}

void CloseReadBack(AVFormatContext *, AVIOContext *pb)
{
    if (pb) {
        delete static_cast<DescriptorIo *>(pb->opaque);
    }
}

// Frees an output context without closing its custom file.
void Release(AvOutputPtr &output)
{
    if (output) {
        output->pb = nullptr;
        output.reset();
    }
}

} // namespace

MediaFile::~MediaFile()
{
    Remove();
}

int MediaFile::Create(const std::string &filePath, bool replace)
{
    path = filePath;
    overwrite = replace;
    struct stat status = {};
    // A link is a name like any other: it is refused or replaced itself, never followed.
    if (::lstat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return AVERROR(EISDIR);
        }
        if (!overwrite) {
            return AVERROR(EEXIST);
        }
    }
    CleanUpAbandonedRecordings(std::filesystem::path(path).parent_path().string());
    if (const int result = CreateRecordingFile(path, fd); result < 0) {
        return result;
    }
    recordingPath = RecordingPathFor(path);
    io = std::make_unique<DescriptorIo>(fd.Get(), true);
    if (const int result = OpenOutput(*io, output); result < 0) {
        Remove();
        return result;
    }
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
    const int result = avcodec_parameters_from_context(stream->codecpar, encoder);
    TagForPlayers(stream->codecpar);
    return result;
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
    return result < 0 ? result : io->WriteError();
}

int MediaFile::Write(AVPacket *packet, int streamIndex, AVRational timeBase)
{
    if (writeError) {
        return writeError;
    }
    packet->stream_index = streamIndex;
    av_packet_rescale_ts(packet, timeBase, output->streams[streamIndex]->time_base);
    int result = av_interleaved_write_frame(output.get(), packet);
    if (io->WriteError()) {
        result = io->WriteError();
    }
    if (result < 0) {
        writeError = result;
        if (writeFailed) {
            writeFailed(result);
        }
    }
    return result;
}

void MediaFile::CloseOutput()
{
    if (output && output->pb) {
        avio_flush(output->pb);
    }
    Release(output);
}

int MediaFile::Finish()
{
    if (!IsCreated()) {
        return AVERROR(EINVAL);
    }
    int result = writeError ? writeError : begun ? av_write_trailer(output.get()) : AVERROR(EINVAL);
    CloseOutput();
    if (io->WriteError()) {
        result = io->WriteError();
    }
    if (result < 0) {
        writeError = result;
        return result;
    }

    // The fragmented recording already plays everywhere; the rewrite only makes seeking
    // faster, so when it fails the fragmented recording is what the path gets.
    const std::string finishing = FinishingPathFor(path);
    ::unlink(finishing.c_str()); // ours: only the holder of the recording file makes one
    UniqueFd rewritten(::open(finishing.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    bool useRewrite = false;
    if (rewritten) {
        useRewrite = Defragment(fd.Get(), rewritten.Get()) == 0;
        if (!useRewrite) {
            ::unlink(finishing.c_str());
        }
    }
    result = MoveToPath(useRewrite ? finishing : recordingPath);
    if (useRewrite) {
        if (result < 0) {
            ::unlink(finishing.c_str());
        } else {
            ::unlink(recordingPath.c_str());
        }
    }
    if (result < 0) {
        Remove();
        return result;
    }
    fd.Reset();
    io.reset();
    return 0;
}

int MediaFile::Salvage()
{
    if (!IsCreated()) {
        return AVERROR(EINVAL);
    }
    CloseOutput();
    const int64_t playable = PlayableLength(fd.Get());
    if (playable <= 0) {
        Remove();
        return AVERROR_INVALIDDATA;
    }
    // Shortening needs no room on the disk.
    if (::ftruncate(fd.Get(), playable) != 0) {
        const int error = AVERROR(errno);
        Remove();
        return error;
    }
    if (const int result = MoveToPath(recordingPath); result < 0) {
        Remove();
        return result;
    }
    fd.Reset();
    io.reset();
    return 0;
}

int MediaFile::MoveToPath(const std::string &from)
{
    return MoveIntoPlace(from, path, overwrite);
}

void MediaFile::Remove()
{
    Release(output);
    if (fd) {
        // The name is ours for as long as the lock is held.
        ::unlink(recordingPath.c_str());
        fd.Reset();
    }
    io.reset();
}

int Defragment(int inputFd, int outputFd)
{
    DescriptorIo reader(inputFd, false);
    if (!reader.Context()) {
        return AVERROR(ENOMEM);
    }
    AVFormatContext *raw = avformat_alloc_context();
    if (!raw) {
        return AVERROR(ENOMEM);
    }
    raw->pb = reader.Context();
    int result = avformat_open_input(&raw, nullptr, nullptr, nullptr);
    if (result < 0) {
        return result; // the context is freed on failure
    }
    AvInputPtr input(raw);
    result = avformat_find_stream_info(input.get(), nullptr);
    if (result < 0) {
        return result;
    }

    DescriptorIo writer(outputFd, true);
    AvOutputPtr output;
    result = OpenOutput(writer, output);
    if (result < 0) {
        return result;
    }
    output->opaque = &outputFd;
    output->io_open = &OpenForReadingBack;
    output->io_close = &CloseReadBack;
    const auto fail = [&](int code) {
        Release(output);
        return code;
    };
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(output.get(), nullptr);
        if (!stream) {
            return fail(AVERROR(ENOMEM));
        }
        result = avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
        if (result < 0) {
            return fail(result);
        }
        TagForPlayers(stream->codecpar);
        stream->time_base = input->streams[i]->time_base;
    }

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
    // Read back from the fragments, packets come without durations; the muxer takes each one's
    // from the next packet, but the last one would get none and end the track a frame early.
    // It gets the gap before it instead.
    std::vector<int64_t> previousDts(input->nb_streams, AV_NOPTS_VALUE);
    while ((result = av_read_frame(input.get(), packet.get())) >= 0) {
        const int index = packet->stream_index;
        int64_t &previous = previousDts[size_t(index)];
        if (packet->duration <= 0 && previous != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE) {
            packet->duration = packet->dts - previous;
        }
        previous = packet->dts;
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
    avio_flush(output->pb);
    if (result >= 0 && writer.WriteError()) {
        result = writer.WriteError();
    }
    return fail(result < 0 ? result : 0);
}

} // namespace pictarra::recorder
