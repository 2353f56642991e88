#pragma once

// Placing sound on the recording's timeline by the time it was captured, so that late or bunched
// delivery never moves it. Pure arithmetic on the recorder's clock (100 ns units); the
// PulseAudio side is in audio_source.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

namespace pictarra::recorder {

// The recorder's clock mapped to recording time: it counts from the start, and paused stretches
// are cut out. Video frames and sound use the same mapping.
class RecordingTimeline
{
public:
    static constexpr int64_t never = std::numeric_limits<int64_t>::max();

    void Start(int64_t clockTime);
    void Pause(int64_t clockTime);
    void Resume(int64_t clockTime);

    // The stretch of clock time that `clockTime` lies in: recording (its recording time given) or
    // paused (or before the start), and the clock time at which that stretch ends.
    struct Stretch
    {
        bool recorded = false;
        int64_t recordingTime = 0; // of clockTime, when recorded
        int64_t end = never;
    };
    Stretch At(int64_t clockTime) const;
    // Recording time reached at `clockTime`; it stands still while paused.
    int64_t Elapsed(int64_t clockTime) const;

private:
    int64_t start = 0;
    std::vector<std::pair<int64_t, int64_t>> pauses; // clock times; an open pause ends at never
};

// Recording time (100 ns) as a position in 48 kHz frames, rounded to the nearest.
int64_t ToAudioFrames(int64_t recordingTime);

// One source's sound at 48 kHz stereo by position on the timeline (frames from the start of the
// recording), waiting to be mixed. Writing before what was already taken drops the sound (too
// late); leaving a gap fills it with silence; writing over sound already there replaces it.
class SourceTrack
{
public:
    void Put(int64_t position, const float *stereo, size_t frames);
    // Adds frames [from, from + count) into `mix` (2 values a frame); silence where there are none.
    // Everything before from + count is forgotten.
    void TakeInto(int64_t from, size_t count, float *mix);
    // The position after the last frame that was put (or taken).
    int64_t End() const { return start + int64_t(values.size() / 2); }

private:
    int64_t start = 0; // position of values[0]
    int64_t taken = 0; // everything before is gone
    std::deque<float> values; // interleaved left, right
};

// Estimates when a source captured each of its frames. A frame is never read before it was
// captured, so over a stretch of recent arrivals the earliest bound (the arrival minus the frames'
// length at the source's rate) is the capture time of the first frame with the delivery's delays
// taken out: late, bunched or stalled deliveries only give looser bounds and change nothing, and
// a slowly drifting source clock is followed as the stretch moves on. Sound the source lost
// shows as bounds that stay later than before: after a quarter of a second of them, the older ones
// are forgotten. What arrivals cannot show
// comes from the sound server's latency figures: how long a device held the sound before
// delivering it, and for the sound of an output, how long until it is heard (it is delivered
// before). Those figures wander on some sources, so only their median over a longer stretch counts,
// and only in the direction the kind of source allows.
class CaptureClock
{
public:
    static constexpr int64_t window = 30'000'000; // 3 s
    // The server's figures are disturbed for a second or two after the server stalled.
    static constexpr int64_t reportWindow = 100'000'000; // 10 s
    static constexpr int64_t lossShownAfter = 2'500'000;
    static constexpr int64_t lossAtLeast = 300'000;

    // `output`: the source is the sound of an output (a monitor), heard after it is delivered.
    CaptureClock(double sampleRate, bool output);
    // Every frame before `framesReceived` had been captured by `arrival`.
    void Observe(int64_t arrival, int64_t framesReceived);
    // The server's figures say frame `frame` was captured (or is heard) at `captureTime`.
    void Report(int64_t arrival, int64_t frame, int64_t captureTime);
    bool HasObserved() const { return !bounds.empty(); }
    // When frame `frame` was captured.
    int64_t CaptureTime(int64_t frame) const;
    double SampleRate() const { return rate; }

private:
    int64_t Duration(int64_t frames) const;

    double rate;
    bool output;
    std::deque<std::pair<int64_t, int64_t>> bounds; // (arrival, bound), bounds ascending
    std::deque<std::pair<int64_t, int64_t>> reports; // (arrival, the figures' first capture)
    int64_t correction = 0; // added to the arrivals' bound
    int64_t lateSince = -1; // arrival from which on every bound has been much later
};

} // namespace pictarra::recorder
