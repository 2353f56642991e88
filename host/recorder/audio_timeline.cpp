/*
 * Keeps the time arithmetic of a recording, with clock times in units of 100 ns. RecordingTimeline
 * takes the pauses out of clock time, ToAudioFrames turns the result into a 48 kHz position,
 * SourceTrack holds sound by such positions until it is mixed, and CaptureClock estimates when a
 * source's frame was captured. They share no state; the caller carries values from one to the
 * next.
 */
#include "host/recorder/audio_timeline.h"

#include <algorithm>

namespace pictarra::recorder {

void RecordingTimeline::Start(int64_t clockTime)
{
    start = clockTime;
    pauses.clear();
}

// At most the last pause is open, its end being `never`, so pausing twice has no effect. At and
// Elapsed walk the list in order and need clock times that do not run backwards.
void RecordingTimeline::Pause(int64_t clockTime)
{
    if (pauses.empty() || pauses.back().second != never) {
        pauses.emplace_back(std::max(clockTime, start), never);
    }
}

void RecordingTimeline::Resume(int64_t clockTime)
{
    if (!pauses.empty() && pauses.back().second == never) {
        pauses.back().second = std::max(clockTime, pauses.back().first);
    }
}

// The last value is the clock time up to which the answer holds. With a start of 0 and a pause
// from 30,000,000 to 50,000,000, a clock time of 70,000,000 gives recording time 50,000,000.
RecordingTimeline::Stretch RecordingTimeline::At(int64_t clockTime) const
{
    if (clockTime < start) {
        return { false, 0, start };
    }
    int64_t paused = 0;
    for (const auto &[from, to] : pauses) {
        if (clockTime < from) {
            return { true, clockTime - start - paused, from };
        }
        if (clockTime < to) {
            return { false, 0, to };
        }
        paused += to - from;
    }
    return { true, clockTime - start - paused, never };
}

int64_t RecordingTimeline::Elapsed(int64_t clockTime) const
{
    int64_t paused = 0;
    for (const auto &[from, to] : pauses) {
        if (clockTime < from) {
            break;
        }
        // Inside a pause only the part already past is subtracted, so the elapsed time stands
        // still.
        paused += std::min(clockTime, to) - from;
    }
    return std::max<int64_t>(0, clockTime - start - paused);
}

int64_t ToAudioFrames(int64_t recordingTime)
{
    // Exact in integers for 60 minutes and far beyond: 48 000 / 10 000 000 = 3 / 625.
    const int64_t scaled = recordingTime * 3;
    // Rounds to the nearest frame, alike on both sides of zero: 1000 gives (3000 + 312) / 625 = 5,
    // for an exact 4.8.
    return scaled >= 0 ? (scaled + 312) / 625 : -((-scaled + 312) / 625);
}

void SourceTrack::Put(int64_t position, const float *stereo, size_t frames)
{
    // Frames before `taken` have already been mixed and are dropped. With `taken` at 480, 100
    // frames put at 400 lose their first 80.
    if (position < taken) {
        const int64_t late = std::min<int64_t>(taken - position, int64_t(frames));
        position += late;
        stereo += late * 2;
        frames -= size_t(late);
    }
    if (frames == 0) {
        return;
    }
    if (values.empty()) {
        start = position;
    } else if (position < start) {
        values.insert(values.begin(), size_t(start - position) * 2, 0.0f);
        start = position;
    }
    // A gap after the stored sound becomes silence, which keeps `values` contiguous.
    if (position > End()) {
        values.resize(values.size() + size_t(position - End()) * 2, 0.0f);
    }
    const size_t offset = size_t(position - start) * 2;
    // Where stored and new sound overlap, the new replaces the old; only the rest is appended.
    const size_t overlap = std::min(values.size() - offset, frames * 2);
    std::copy(stereo, stereo + overlap, values.begin() + std::ptrdiff_t(offset));
    values.insert(values.end(), stereo + overlap, stereo + frames * 2);
}

// Adds to `mix` instead of overwriting it, so several tracks can be summed. Positions without
// sound are left as they are.
void SourceTrack::TakeInto(int64_t from, size_t count, float *mix)
{
    const int64_t until = from + int64_t(count);
    const int64_t first = std::max(from, start);
    const int64_t last = std::min(until, End());
    for (int64_t p = first; p < last; ++p) {
        const size_t i = size_t(p - start) * 2;
        const size_t o = size_t(p - from) * 2;
        mix[o] += values[i];
        mix[o + 1] += values[i + 1];
    }
    // Everything before `until` is forgotten, even sound before `from` that was not mixed. The
    // clamp gives 0 when the stored sound starts later.
    const int64_t forget = std::clamp<int64_t>(until - start, 0, int64_t(values.size() / 2));
    values.erase(values.begin(), values.begin() + std::ptrdiff_t(forget * 2));
    start += forget;
    taken = std::max(taken, until);
    if (values.empty()) {
        start = std::max(start, taken);
    }
}

CaptureClock::CaptureClock(double sampleRate, bool isOutput)
    : rate(sampleRate)
    , output(isOutput)
{ }

int64_t CaptureClock::Duration(int64_t frames) const
{
    return int64_t(double(frames) * 10'000'000.0 / rate);
}

// Each arrival bounds the clock time of frame 0: the arrival minus the length of all frames
// received. Delivery delays only raise this value, so the smallest one in the window is the best
// estimate.
void CaptureClock::Observe(int64_t arrival, int64_t framesReceived)
{
    const int64_t bound = arrival - Duration(framesReceived);
    // A bound that stays well above the smallest means frames were lost, not merely late. A single
    // lower one resets the wait.
    if (!bounds.empty() && bound > bounds.front().second + lossAtLeast) {
        if (lateSince < 0) {
            lateSince = arrival;
        } else if (arrival - lateSince >= lossShownAfter) {
            // The earlier bounds belong to sound that is no longer followed by its frames.
            while (!bounds.empty() && bounds.front().first < lateSince) {
                bounds.pop_front();
            }
            while (!reports.empty() && reports.front().first < lateSince) {
                reports.pop_front();
            }
            lateSince = -1;
        }
    } else {
        lateSince = -1;
    }
    // Keeps the bounds rising, so the front is the smallest: 5, 8, 9 followed by 7 leaves 5, 7.
    while (!bounds.empty() && bounds.back().second >= bound) {
        bounds.pop_back();
    }
    bounds.emplace_back(arrival, bound);
    while (bounds.size() > 1 && bounds.front().first < arrival - window) {
        bounds.pop_front();
    }
    // Without reports the last correction stays in force.
    if (reports.empty()) {
        return;
    }
    while (reports.size() > 1 && reports.front().first < arrival - reportWindow) {
        reports.pop_front();
    }
    std::vector<int64_t> firsts;
    firsts.reserve(reports.size());
    for (const auto &report : reports) {
        firsts.push_back(report.second);
    }
    // The median keeps a few stray reports from moving the correction.
    std::nth_element(firsts.begin(), firsts.begin() + std::ptrdiff_t(firsts.size() / 2),
                     firsts.end());
    const int64_t difference = firsts[firsts.size() / 2] - bounds.front().second;
    // A device's delay can only make capture earlier than delivery, an output's only later;
    // neither is longer than a few seconds.
    constexpr int64_t longest = 30'000'000;
    correction = output ? std::clamp<int64_t>(difference, 0, longest)
                        : std::clamp<int64_t>(difference, -longest, 0);
}

// Stores the capture time of frame 0 that the report implies. It takes effect at the next Observe.
void CaptureClock::Report(int64_t arrival, int64_t frame, int64_t captureTime)
{
    reports.emplace_back(arrival, captureTime - Duration(frame));
}

int64_t CaptureClock::CaptureTime(int64_t frame) const
{
    const int64_t anchor = bounds.empty() ? 0 : bounds.front().second + correction;
    return anchor + Duration(frame);
}

} // namespace pictarra::recorder
