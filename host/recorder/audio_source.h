#pragma once

#include "host/recorder/audio_mixing.h"
#include "host/recorder/pulse_connection.h"

#include <memory>
#include <string>

namespace pictarra::recorder {

// One audio input of a recording: the computer's sound (the monitor source of a sink) or a
// microphone (a source), read in the format the server mixes it in.
class AudioSource
{
public:
    explicit AudioSource(std::shared_ptr<PulseConnection> connection);
    ~AudioSource();
    AudioSource(const AudioSource &) = delete;
    AudioSource &operator=(const AudioSource &) = delete;

    // loopback: `device` names a sink (empty: the default one) whose sound is recorded; otherwise
    // it names a source (empty: the default one, unless that is itself a sink's monitor). True
    // when the source is recording in a usable format.
    bool Open(bool loopback, const std::string &device);

    // Reads everything the server has delivered and resamples it.
    void Drain();
    void Reset() { resampler->Reset(); }
    std::deque<float> &Queue() { return resampler->Queue(); }
    const SourceFormat &Format() const { return format; }

private:
    std::shared_ptr<PulseConnection> connection;
    pa_stream *stream = nullptr;
    SourceFormat format;
    std::unique_ptr<Resampler> resampler;
};

// The layout of a PulseAudio sample format, or none for the ones a recording does not read.
std::optional<SourceFormat> ToSourceFormat(const pa_sample_spec &sampleSpec);

} // namespace pictarra::recorder
