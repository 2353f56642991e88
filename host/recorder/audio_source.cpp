#include "host/recorder/audio_source.h"

#include "host/recorder/clock.h"

namespace pictarra::recorder {

namespace {

constexpr int kAnswerMilliseconds = 3000;
// A sink renders at most 2 s ahead of what is heard.
constexpr int kFirstSoundMilliseconds = 2500;

struct SourceDetails
{
    std::string name;
    pa_sample_spec sampleSpec {};
    pa_channel_map map {};
    bool isMonitor = false;
};

struct SourceQuery
{
    pa_threaded_mainloop *loop;
    std::optional<SourceDetails> details;
};

void OnSourceInfo(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *query = static_cast<SourceQuery *>(data);
    if (!eol && info && !query->details) {
        query->details = SourceDetails { info->name, info->sample_spec, info->channel_map,
                                         info->monitor_of_sink != PA_INVALID_INDEX };
    }
    pa_threaded_mainloop_signal(query->loop, 0);
}

struct SinkQuery
{
    pa_threaded_mainloop *loop;
    std::optional<std::string> monitor;
};

void OnSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *data)
{
    auto *query = static_cast<SinkQuery *>(data);
    if (!eol && info && info->monitor_source_name && !query->monitor) {
        query->monitor = info->monitor_source_name;
    }
    pa_threaded_mainloop_signal(query->loop, 0);
}

void OnStreamState(pa_stream *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

void OnStreamReadable(pa_stream *, size_t, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

constexpr int64_t kTimingRequestEvery = 500'000; // 50 ms

// A time of the wall clock (as the sound server's figures carry it) on the recorder's clock,
// given the recorder's clock now.
int64_t WallClockToNow(const timeval &time, int64_t now)
{
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    const int64_t wallNow = int64_t(wall.tv_sec) * 10'000'000 + wall.tv_nsec / 100;
    return now + (int64_t(time.tv_sec) * 10'000'000 + int64_t(time.tv_usec) * 10 - wallNow);
}

} // namespace

std::optional<SourceFormat> ToSourceFormat(const pa_sample_spec &sampleSpec)
{
    SourceFormat format;
    format.channels = sampleSpec.channels;
    format.sampleRate = double(sampleSpec.rate);
    switch (sampleSpec.format) {
    case PA_SAMPLE_FLOAT32LE:
        format.isFloat = true;
        format.bitsPerSample = 32;
        break;
    case PA_SAMPLE_S16LE:
        format.bitsPerSample = 16;
        break;
    case PA_SAMPLE_S24LE:
        format.bitsPerSample = 24;
        break;
    case PA_SAMPLE_S32LE:
        format.bitsPerSample = 32;
        break;
    default:
        return std::nullopt;
    }
    if (!IsUsableFormat(format)) {
        return std::nullopt;
    }
    return format;
}

AudioSource::AudioSource(std::shared_ptr<PulseConnection> pulse)
    : connection(std::move(pulse))
{ }

AudioSource::~AudioSource()
{
    if (stream) {
        PulseConnection::Lock lock(*connection);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
}

bool AudioSource::Open(bool loopback, const std::string &device)
{
    if (!connection) {
        return false;
    }
    pa_context *context = connection->Context();
    pa_threaded_mainloop *loop = connection->Loop();
    PulseConnection::Lock lock(*connection);
    const auto defaults = connection->ServerDefaults();
    if (!defaults) {
        return false;
    }

    std::string sourceName;
    if (loopback) {
        const std::string sink = device.empty() ? defaults->sink : device;
        SinkQuery query { loop, std::nullopt };
        if (sink.empty() ||
            !connection->Finish(
                pa_context_get_sink_info_by_name(context, sink.c_str(), &OnSinkInfo, &query)) ||
            !query.monitor) {
            return false;
        }
        sourceName = *query.monitor;
    } else {
        sourceName = device.empty() ? defaults->source : device;
    }
    if (sourceName.empty()) {
        return false;
    }
    SourceQuery query { loop, std::nullopt };
    if (!connection->Finish(pa_context_get_source_info_by_name(context, sourceName.c_str(),
                                                               &OnSourceInfo, &query)) ||
        !query.details) {
        return false;
    }
    // Without a microphone the server's default source is often a sink's monitor: recording it
    // would only record the computer's sound a second time.
    if (!loopback && device.empty() && query.details->isMonitor) {
        return false;
    }
    const auto sourceFormat = ToSourceFormat(query.details->sampleSpec);
    if (!sourceFormat) {
        return false;
    }
    format = *sourceFormat;

    stream = pa_stream_new(context, "Pictarra recording", &query.details->sampleSpec,
                           &query.details->map);
    if (!stream) {
        return false;
    }
    pa_stream_set_state_callback(stream, &OnStreamState, loop);
    // One second of buffer on the server's side, delivered in pieces of about 10 ms.
    const uint32_t bytesPerSecond = uint32_t(pa_bytes_per_second(&query.details->sampleSpec));
    pa_buffer_attr attributes;
    attributes.maxlength = bytesPerSecond;
    attributes.fragsize = uint32_t(pa_usec_to_bytes(10'000, &query.details->sampleSpec));
    attributes.tlength = attributes.prebuf = attributes.minreq = uint32_t(-1);
    // The server's timing figures, kept current, tell when the sound that is read was captured.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(stream, sourceName.c_str(), &attributes, flags) < 0) {
        return false;
    }
    PulseConnection::Deadline deadline(*connection, kAnswerMilliseconds);
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) {
            break;
        }
        if (!PA_STREAM_IS_GOOD(state) || !deadline.Wait()) {
            return false;
        }
    }
    // A sink that renders ahead (a null sink whose players allow it) sends its monitor nothing
    // until what it rendered before this stream connected has played: that sound can no longer
    // be had. Waiting for the first sound lets the recording start where the source's sound
    // does, instead of with a silent stretch; a source that stays silent is recorded as such.
    pa_stream_set_read_callback(stream, &OnStreamReadable, loop);
    {
        PulseConnection::Deadline firstSound(*connection, kFirstSoundMilliseconds);
        while (pa_stream_readable_size(stream) == 0 && firstSound.Wait()) {
        }
    }
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    aligner = std::make_unique<SourceAligner>(format.sampleRate, query.details->isMonitor);
    return aligner->IsOpen();
}

void AudioSource::ReadServerTiming()
{
    // Fresh figures every 50 ms: each set has the server's own jitter, and many of them soon
    // give a steady median, also in a recording's first second.
    const int64_t now = Now100ns();
    if (now - lastTimingRequest >= kTimingRequestEvery) {
        if (pa_operation *update = pa_stream_update_timing_info(stream, nullptr, nullptr)) {
            pa_operation_unref(update);
        }
        lastTimingRequest = now;
    }
    const pa_timing_info *timing = pa_stream_get_timing_info(stream);
    if (!timing || timing->write_index_corrupt || timing->write_index < 0 ||
        (timing->timestamp.tv_sec == lastTiming.tv_sec &&
         timing->timestamp.tv_usec == lastTiming.tv_usec)) {
        return;
    }
    lastTiming = timing->timestamp;
    // The figures as they were when the server took them, not carried forward by the library's
    // estimate, which needs seconds of updates to settle: at `timestamp` the server had queued
    // `write_index` bytes, the last of them captured `source_usec` earlier; for the sound of an
    // output, heard `sink_usec` later.
    const size_t frameBytes = size_t(format.channels) * size_t(format.bitsPerSample / 8);
    const int64_t frame = timing->write_index / int64_t(frameBytes);
    const int64_t taken = WallClockToNow(timing->timestamp, now);
    const int64_t captured =
        taken - int64_t(timing->source_usec) * 10 + int64_t(timing->sink_usec) * 10;
    aligner->Reported(now, frame, captured);
}

void AudioSource::Drain(const RecordingTimeline &timeline, bool final)
{
    {
        PulseConnection::Lock lock(*connection);
        const size_t frameSize = size_t(format.channels) * size_t(format.bitsPerSample / 8);
        for (;;) {
            const size_t readable = pa_stream_readable_size(stream);
            if (readable == size_t(-1) || readable == 0) {
                break;
            }
            const void *data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
                // What could not be read stays with the server for the next pass.
                break;
            }
            // A hole in the stream (no data but a length) is silence.
            stereo.clear();
            AppendStereo(static_cast<const uint8_t *>(data), bytes / frameSize, data == nullptr,
                         format, stereo);
            aligner->Receive(stereo.data(), stereo.size() / 2);
            pa_stream_drop(stream);
        }
        ReadServerTiming();
    }
    // Taken after reading: everything read had been captured by now.
    aligner->Arrived(Now100ns());
    aligner->Place(timeline, track, final);
}

} // namespace pictarra::recorder
