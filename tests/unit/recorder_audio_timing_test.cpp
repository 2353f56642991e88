// Sound on the recording's timeline: capture times from arrivals, the jitter buffer, pauses and
// the resampler.

#include "host/recorder/audio_aligner.h"
#include "host/recorder/audio_resampler.h"
#include "host/recorder/audio_timeline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pictarra::recorder;

namespace {

constexpr int64_t kMs = 10'000; // 100 ns units
constexpr int64_t kStart = 1'000'000 * kMs; // the recording's start on the clock

// A tone of `frequency` in a source running at `rate`, as stereo frames from frame `first`.
std::vector<float> Tone(double frequency, double rate, int64_t first, size_t frames)
{
    std::vector<float> stereo;
    for (size_t i = 0; i < frames; ++i) {
        const float v = float(0.5 * std::sin(2 * M_PI * frequency * double(first + int64_t(i)) / rate));
        stereo.push_back(v);
        stereo.push_back(-v);
    }
    return stereo;
}

// The strength of `frequency` in a 48 kHz signal, relative to full scale (Goertzel, Hann window).
double Level(const std::vector<float> &x, double frequency)
{
    const double w = 2 * M_PI * frequency / 48000;
    double re = 0;
    double im = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(x.size() - 1));
        re += x[n] * hann * std::cos(w * double(n));
        im -= x[n] * hann * std::sin(w * double(n));
    }
    return 4 * std::hypot(re, im) / double(x.size());
}

} // namespace

TEST(RecorderAudioTiming, PausedStretchesAreCutOutOfTheTimeline)
{
    RecordingTimeline timeline;
    timeline.Start(kStart);
    timeline.Pause(kStart + 1000 * kMs);
    timeline.Resume(kStart + 1500 * kMs);
    timeline.Pause(kStart + 2000 * kMs); // still paused

    struct Case
    {
        int64_t clock;
        bool recorded;
        int64_t recordingTime;
        int64_t end;
    };
    const Case cases[] = {
        { kStart - 1, false, 0, kStart },
        { kStart, true, 0, kStart + 1000 * kMs },
        { kStart + 999 * kMs, true, 999 * kMs, kStart + 1000 * kMs },
        { kStart + 1000 * kMs, false, 0, kStart + 1500 * kMs },
        { kStart + 1500 * kMs, true, 1000 * kMs, kStart + 2000 * kMs },
        { kStart + 2500 * kMs, false, 0, RecordingTimeline::never },
    };
    for (const Case &c : cases) {
        const auto stretch = timeline.At(c.clock);
        EXPECT_EQ(stretch.recorded, c.recorded) << c.clock - kStart;
        EXPECT_EQ(stretch.end, c.end) << c.clock - kStart;
        if (c.recorded) {
            EXPECT_EQ(stretch.recordingTime, c.recordingTime) << c.clock - kStart;
        }
    }
    EXPECT_EQ(timeline.Elapsed(kStart + 1200 * kMs), 1000 * kMs);
    EXPECT_EQ(timeline.Elapsed(kStart + 1700 * kMs), 1200 * kMs);
    EXPECT_EQ(timeline.Elapsed(kStart + 9000 * kMs), 1500 * kMs);
    EXPECT_EQ(ToAudioFrames(1000 * kMs), 48'000);
    EXPECT_EQ(ToAudioFrames(3600 * 1000 * kMs), 3600LL * 48'000);
}

TEST(RecorderAudioTiming, TrackDropsWhatComesTooLateFillsGapsAndMixes)
{
    SourceTrack track;
    const std::vector<float> ones(20, 1.0f); // 10 frames
    track.Put(5, ones.data(), 10);
    std::vector<float> mix(8, 0.5f);
    track.TakeInto(3, 4, mix.data()); // frames 3 ... 6: silence, silence, data, data
    EXPECT_EQ(mix, (std::vector<float> { 0.5f, 0.5f, 0.5f, 0.5f, 1.5f, 1.5f, 1.5f, 1.5f }));

    // Frames 4 ... 7 come late: 4 ... 6 are gone, 7 replaces what was there.
    const std::vector<float> twos(8, 2.0f);
    track.Put(4, twos.data(), 4);
    // A gap after frame 14 is silence.
    track.Put(17, twos.data(), 1);
    EXPECT_EQ(track.End(), 18);
    std::vector<float> rest(2 * 11, 0.0f);
    track.TakeInto(7, 11, rest.data());
    const std::vector<float> expected { 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                        0, 0, 0, 0, 2, 2 };
    EXPECT_EQ(rest, expected);
}

TEST(RecorderAudioTiming, CaptureClockIgnoresLateAndBunchedDelivery)
{
    // 10 ms pieces captured on time, delivered 1 ... 9 ms later, with a 300 ms stall after which
    // the backlog arrives at once.
    CaptureClock clock(48000, false);
    int64_t frames = 0;
    for (int piece = 0; piece < 300; ++piece) {
        frames += 480;
        const int64_t captured = kStart + piece * 10 * kMs + 10 * kMs;
        int64_t arrival = captured + (1 + piece * 7 % 9) * kMs;
        if (piece >= 100 && piece < 130) {
            arrival = kStart + 1300 * kMs + 2 * kMs;
        }
        clock.Observe(arrival, frames);
        ASSERT_NEAR(double(clock.CaptureTime(0) - kStart), 1.0 * kMs, 0.01 * kMs) << piece;
    }
    EXPECT_NEAR(double(clock.CaptureTime(48'000) - kStart), 1001.0 * kMs, 0.01 * kMs);
}

TEST(RecorderAudioTiming, ServerFiguresCountOnlyInTheDirectionTheSourceAllows)
{
    struct Case
    {
        bool output;
        int64_t reported; // the figures' capture time of frame 0, from the start
        int64_t expected;
    };
    // Arrivals say frame 0 was captured at the start at the latest.
    const Case cases[] = {
        { false, -20 * kMs, -20 * kMs }, // a device that held the sound 20 ms
        { false, 15 * kMs, 0 }, // captured after it arrived: impossible
        { true, 25 * kMs, 25 * kMs }, // heard 25 ms after it was delivered
        { true, -5 * kMs, 0 },
    };
    for (const Case &c : cases) {
        CaptureClock clock(48000, c.output);
        for (int piece = 1; piece <= 50; ++piece) {
            clock.Report(kStart + piece * 10 * kMs, (piece - 1) * 480,
                         kStart + c.reported + (piece - 1) * 10 * kMs + (piece % 3) * kMs);
            clock.Observe(kStart + piece * 10 * kMs, piece * 480);
        }
        EXPECT_NEAR(double(clock.CaptureTime(0) - kStart), double(c.expected), 1.0 * kMs)
            << c.output << " " << c.reported;
    }
}

TEST(RecorderAudioTiming, ResamplingFrom44100IsBandLimitedAndKeepsTime)
{
    AudioResampler resampler;
    ASSERT_EQ(resampler.Open(44100), 0);
    // 10 kHz: a resampler without a low-pass filter mirrors it to 13.9 kHz.
    const std::vector<float> input = Tone(10'000, 44100, 0, 44100);
    std::vector<float> output;
    for (size_t at = 0; at < 44100; at += 441) {
        ASSERT_EQ(resampler.Convert(input.data() + at * 2, 441, output), 0);
    }
    ASSERT_EQ(resampler.Flush(output), 0);
    EXPECT_NEAR(double(output.size() / 2), 48000.0, 2.0);
    std::vector<float> left;
    for (size_t i = 0; i < output.size(); i += 2) {
        left.push_back(output[i]);
    }
    const double tone = Level(left, 10'000);
    EXPECT_NEAR(tone, 0.5, 0.05);
    EXPECT_LT(20 * std::log10(Level(left, 13'900) / tone), -70.0);

    // The output frame k belongs at k / 48 000 s of the input: the filter adds no delay.
    AudioResampler again;
    ASSERT_EQ(again.Open(44100), 0);
    const std::vector<float> slow = Tone(440, 44100, 0, 44100);
    output.clear();
    again.Convert(slow.data(), 44100, output);
    const std::vector<float> ideal = Tone(440, 48000, 0, output.size() / 2);
    for (size_t i = 2 * 100; i < output.size(); i += 2) {
        ASSERT_NEAR(output[i], ideal[i], 2e-3) << i / 2;
    }
}

namespace {

// Delivers a 48 kHz source's 440 Hz tone to an aligner in pieces, with the server's figures for
// the capture of each piece's first frame, and takes the track as the mixer would.
struct Delivery
{
    RecordingTimeline timeline;
    SourceTrack track;
    SourceAligner aligner { 48000, false };
    int64_t frames = 0; // of the source's tone, lost ones included
    int64_t received = 0;

    void Deliver(int64_t captured, int64_t arrival, size_t count)
    {
        aligner.Reported(arrival, received, captured);
        const std::vector<float> piece = Tone(440, 48000, frames, count);
        aligner.Receive(piece.data(), count);
        frames += int64_t(count);
        received += int64_t(count);
        aligner.Arrived(arrival);
        aligner.Place(timeline, track);
    }
    std::vector<float> Take(int64_t from, size_t count)
    {
        std::vector<float> mix(count * 2, 0.0f);
        track.TakeInto(from, count, mix.data());
        return mix;
    }
};

} // namespace

TEST(RecorderAudioTiming, AStallOrBunchedDeliveryNeverShiftsWhatFollows)
{
    Delivery d;
    // The source started 200 ms before the recording: that sound is not recorded.
    const int64_t sourceStart = kStart - 200 * kMs;
    d.timeline.Start(kStart);
    for (int piece = 0; piece < 600; ++piece) {
        const int64_t captured = sourceStart + (piece + 1) * 10 * kMs;
        int64_t arrival = captured + (2 + piece * 5 % 7) * kMs;
        // Two 300 ms stalls of the server: nothing, then everything at once.
        if ((piece >= 150 && piece < 180) || (piece >= 350 && piece < 380)) {
            arrival = sourceStart + (piece / 100 * 100 + 81) * 10 * kMs;
        }
        d.Deliver(captured - 10 * kMs, arrival, 480);
    }
    // Frame k of the recording is the source's frame k + 200 ms: no silence, no jump anywhere.
    const std::vector<float> recorded = d.Take(0, 48'000 * 55 / 10);
    const std::vector<float> ideal = Tone(440, 48000, 9600, recorded.size() / 2);
    for (size_t i = 0; i < recorded.size(); i += 2) {
        ASSERT_NEAR(recorded[i], ideal[i], 2e-3) << "frame " << i / 2;
    }
}

TEST(RecorderAudioTiming, LostSoundLeavesSilenceAndTheRestStaysInPlace)
{
    Delivery d;
    d.timeline.Start(kStart);
    for (int piece = 0; piece < 300; ++piece) {
        if (piece == 150) {
            // 100 ms that the source lost: the next piece arrives with its own time.
            d.frames += 4800;
        }
        const int64_t captured = kStart + (piece + 1) * 10 * kMs + (piece >= 150 ? 100 * kMs : 0);
        d.Deliver(captured - 10 * kMs, captured + 3 * kMs, 480);
    }
    const std::vector<float> recorded = d.Take(0, 48'000 * 3);
    const std::vector<float> ideal = Tone(440, 48000, 0, recorded.size() / 2);
    size_t silent = 0;
    for (size_t i = 0; i < recorded.size(); i += 2) {
        const int64_t frame = int64_t(i / 2);
        // The loss shows after a quarter of a second; until then sound may go early.
        if (frame > 71'400 && frame < 72'000 + 4'800 + 13'000) {
            silent += std::abs(recorded[i]) < 1e-6 ? 1 : 0;
            continue;
        }
        ASSERT_NEAR(recorded[i], ideal[i], 2e-3) << "frame " << frame;
    }
    EXPECT_GT(silent, 0u);
}

TEST(RecorderAudioTiming, SoundCapturedBeforeAPauseIsKeptAndTheResumeContinuesInStep)
{
    Delivery d;
    d.timeline.Start(kStart);
    d.timeline.Pause(kStart + 1000 * kMs);
    // Pieces are read 80 ms late: the last ones before the pause arrive while it is paused.
    for (int piece = 0; piece < 300; ++piece) {
        const int64_t captured = kStart + (piece + 1) * 10 * kMs;
        if (captured > kStart + 1500 * kMs) {
            d.timeline.Resume(kStart + 1500 * kMs);
        }
        d.Deliver(captured - 10 * kMs, captured + 80 * kMs, 480);
    }
    // The recording: source 0 ... 1 s, then source 1.5 s onwards.
    const std::vector<float> recorded = d.Take(0, 48'000 * 2);
    const std::vector<float> before = Tone(440, 48000, 0, 48'000);
    const std::vector<float> after = Tone(440, 48000, 72'000, 48'000);
    for (size_t i = 0; i < recorded.size(); i += 2) {
        const size_t frame = i / 2;
        if (frame > 47'900 && frame < 48'100) {
            continue; // the cut itself
        }
        const float expected = frame < 48'000 ? before[i] : after[i - 96'000];
        ASSERT_NEAR(recorded[i], expected, 2e-3) << "frame " << frame;
    }
}

TEST(RecorderAudioTiming, ASourceClockRunningApartIsFollowedWithoutJumps)
{
    // A source whose 48 kHz are really 48 004.8 Hz on the recorder's clock (100 ppm fast): after
    // two minutes it has delivered 12 ms more than its nominal rate says.
    Delivery d;
    d.timeline.Start(kStart);
    const double trueRate = 48'004.8;
    std::vector<float> recorded;
    for (int piece = 0; piece < 12'000; ++piece) {
        const int64_t captured = kStart + int64_t(double(d.frames) / trueRate * 1e7);
        const int64_t arrival = captured + int64_t(480 / trueRate * 1e7) + (piece % 4) * kMs;
        d.Deliver(captured, arrival, 480);
        // The mixer takes what is a second old.
        const int64_t due = ToAudioFrames(arrival - kStart) - 48'000;
        if (due > int64_t(recorded.size() / 2)) {
            const std::vector<float> more =
                d.Take(int64_t(recorded.size() / 2), size_t(due) - recorded.size() / 2);
            recorded.insert(recorded.end(), more.begin(), more.end());
        }
    }
    // The recording's frame k holds what the source captured at k / 48 000 s: the source's frame
    // k * 48 004.8 / 48 000. Uncorrected, that is 12 ms (576 frames) off after two minutes.
    const auto errorAt = [&](size_t from, int lag) {
        double sum = 0;
        for (size_t k = from; k < from + 2'000; ++k) {
            const double sourceFrame = double(int64_t(k) + lag) * trueRate / 48'000;
            const double expected = 0.5 * std::sin(2 * M_PI * 440 * sourceFrame / 48'000);
            sum += (recorded[2 * k] - expected) * (recorded[2 * k] - expected);
        }
        return sum / 2'000;
    };
    for (const size_t second : { 10u, 60u, 115u }) {
        int best = 0;
        for (int lag = -54; lag <= 54; ++lag) { // half the tone's period either way
            if (errorAt(48'000 * second, lag) < errorAt(48'000 * second, best)) {
                best = lag;
            }
        }
        EXPECT_LE(std::abs(best), 24) << "at " << second << " s"; // half a millisecond
        EXPECT_LT(errorAt(48'000 * second, best), 1e-5) << "at " << second << " s";
    }
}

TEST(RecorderAudioTiming, AnHourOfDeliveryWithADriftingClockAndStallsKeepsItsPlace)
{
    // A source 50 ppm fast on the recorder's clock (uncorrected, 180 ms off after an hour), read
    // 1 ... 4 ms late, with a 300 ms stall of the server every 6 minutes. Its sound is a ramp that
    // names its own frame, so the recording shows which source frame landed where.
    const double trueRate = 48'002.4;
    constexpr int64_t ramp = 1 << 16;
    const auto rampAt = [&](int64_t frame) { return float(frame % ramp) / float(ramp) - 0.5f; };
    RecordingTimeline timeline;
    timeline.Start(kStart);
    SourceTrack track;
    SourceAligner aligner(48000, false);
    int64_t frames = 0;
    int64_t taken = 0;
    std::vector<float> piece(2 * 480);
    std::vector<float> mix;
    std::vector<std::pair<int64_t, int64_t>> misplaced; // (recording frame, frames off)
    const int64_t hour = 3600LL * 48'000;
    for (int64_t n = 0; taken < hour; ++n) {
        const int64_t captured = kStart + int64_t(double(frames) / trueRate * 1e7);
        int64_t arrival = captured + int64_t(480 / trueRate * 1e7) + (1 + n % 4) * kMs;
        const int64_t sinceStall = (arrival - kStart) % (3600 * 1000 * kMs / 10);
        const int64_t stallAt = 3600 * 1000 * kMs / 20; // halfway between the 6-minute marks
        if (sinceStall >= stallAt && sinceStall < stallAt + 300 * kMs) {
            arrival += stallAt + 300 * kMs - sinceStall;
        }
        for (size_t i = 0; i < 480; ++i) {
            piece[2 * i] = piece[2 * i + 1] = rampAt(frames + int64_t(i));
        }
        aligner.Reported(arrival, frames, captured);
        aligner.Receive(piece.data(), 480);
        frames += 480;
        aligner.Arrived(arrival);
        aligner.Place(timeline, track);
        // The mixer takes what is a second old; every 5 s one frame is checked.
        const int64_t due = std::min(hour, ToAudioFrames(arrival - kStart) - 48'000);
        if (due <= taken) {
            continue;
        }
        mix.assign(size_t(due - taken) * 2, 0.0f);
        track.TakeInto(taken, size_t(due - taken), mix.data());
        for (int64_t k = (taken + 239'999) / 240'000 * 240'000; k < due; k += 240'000) {
            // Recording frame k was captured k / 48 000 s after the start: source frame
            // k * trueRate / 48 000.
            const int64_t expected = int64_t(std::llround(double(k) * trueRate / 48'000)) % ramp;
            const int64_t found = int64_t(std::llround((mix[size_t(k - taken) * 2] + 0.5) * ramp));
            if (std::abs(expected - ramp / 2) < ramp / 2 - 2'000) { // away from the ramp's wrap
                const int64_t off = found - expected;
                if (std::abs(off) > 480) { // 10 ms
                    misplaced.emplace_back(k, off);
                }
            }
        }
        taken = due;
    }
    EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " checks more than 10 ms off, first at "
                                   << misplaced.front().first / 48'000 << " s: "
                                   << misplaced.front().second << " frames";
}
