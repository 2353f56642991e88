#pragma once

#include "host/recorder/audio_resampler.h"
#include "host/recorder/audio_timeline.h"

#include <cstdint>
#include <vector>

namespace pictarra::recorder {

// One source's way from what the sound server delivers to its track: the capture time of every
// frame (from the arrivals), resampling to 48 kHz, and its place on the recording's timeline.
// Sound keeps its own pace between places: small differences between where the frames go and
// where their capture times say they belong are taken up by stretching the resampler a little;
// only a large one (sound the source lost) starts it afresh at the right place.
class SourceAligner
{
public:
    // Arrivals watched before the first frame is placed, so that the capture clock has settled.
    static constexpr int64_t settling = 1'500'000; // 150 ms
    static constexpr int64_t jumpFrames = 48 * 30; // 30 ms

    // `output`: the source is the sound of an output (see CaptureClock).
    SourceAligner(double sampleRate, bool output);
    bool IsOpen() const { return open; }

    // Stereo frames, interleaved, as the source delivered them.
    void Receive(const float *stereo, size_t frames);
    // The sound server's figures: frame `frame` of the source (counted from its first) was
    // captured, or for an output is heard, at `captureTime`.
    void Reported(int64_t arrival, int64_t frame, int64_t captureTime);
    // Everything received so far had been captured by `arrival` (the recorder's clock).
    void Arrived(int64_t arrival);
    // Resamples what was received and puts it on the track where its capture time falls; sound
    // captured while the recording was paused (or before it started) is dropped. `final` places
    // everything even before the clock has settled, and ends with what the resampler holds back.
    void Place(const RecordingTimeline &timeline, SourceTrack &track, bool final = false);
    // The clock time up to which the source's sound has been received.
    int64_t ReceivedUntil() const;

private:
    void EndRun(SourceTrack &track);

    double rate;
    bool open = false;
    CaptureClock clock;
    AudioResampler resampler;
    std::vector<float> input; // received, not yet placed
    int64_t inputFrame = 0; // source frame number of input[0]
    int64_t firstArrival = -1;
    int64_t lastArrival = -1;
    bool inRun = false;
    int64_t nextPosition = 0; // track position of the resampler's next output frame
    std::vector<float> output;
};

} // namespace pictarra::recorder
