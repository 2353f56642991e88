#pragma once

#include "host/recorder/audio_aligner.h"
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

    // Reads everything the server has delivered, and puts it on the track where its capture
    // time falls on the timeline (`final`: all of it, nothing held back).
    void Drain(const RecordingTimeline &timeline, bool final = false);
    // The sound waiting to be mixed.
    SourceTrack &Track() { return track; }
    // The recorder's clock time up to which sound has been received.
    int64_t ReceivedUntil() const { return aligner->ReceivedUntil(); }
    const SourceFormat &Format() const { return format; }

private:
    // Under the connection's lock: passes on the server's latest timing figures, and asks for
    // fresh ones now and then.
    void ReadServerTiming();

    std::shared_ptr<PulseConnection> connection;
    pa_stream *stream = nullptr;
    SourceFormat format;
    std::unique_ptr<SourceAligner> aligner;
    SourceTrack track;
    std::vector<float> stereo;
    timeval lastTiming {};
    int64_t lastTimingRequest = 0;
};

// The layout of a PulseAudio sample format, or none for the ones a recording does not read.
std::optional<SourceFormat> ToSourceFormat(const pa_sample_spec &sampleSpec);

} // namespace pictarra::recorder
