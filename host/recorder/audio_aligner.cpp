/*
 * Turns one source's stereo frames into 48 kHz sound on a track, placed by capture time. Receive
 * only queues frames, Reported and Arrived feed the clock, and Place empties the queue. Arrived
 * counts the queued frames, so it has to follow the Receive it dates. Frames without a break
 * between them form a run, which passes through the resampler as one stream until EndRun flushes
 * it.
 */
#include "host/recorder/audio_aligner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pictarra::recorder {

SourceAligner::SourceAligner(double sampleRate, bool output)
    : rate(sampleRate)
    , clock(sampleRate, output)
{
    open = resampler.Open(sampleRate) >= 0;
}

void SourceAligner::Receive(const float *stereo, size_t frames)
{
    input.insert(input.end(), stereo, stereo + frames * 2);
}

void SourceAligner::Reported(int64_t arrival, int64_t frame, int64_t captureTime)
{
    clock.Report(arrival, frame, captureTime);
}

void SourceAligner::Arrived(int64_t arrival)
{
    const int64_t received = inputFrame + int64_t(input.size() / 2);
    if (received == 0) {
        return; // nothing captured yet says nothing about when capturing began
    }
    if (firstArrival < 0) {
        firstArrival = arrival;
    }
    lastArrival = arrival;
    clock.Observe(arrival, received);
}

int64_t SourceAligner::ReceivedUntil() const
{
    return clock.CaptureTime(inputFrame + int64_t(input.size() / 2));
}

void SourceAligner::Place(const RecordingTimeline &timeline, SourceTrack &track, bool final)
{
    // Returning early keeps the input queued, so sound from the settling time is placed later, not
    // lost.
    if (!open || !clock.HasObserved() || (!final && lastArrival - firstArrival < settling)) {
        return;
    }
    const size_t total = input.size() / 2;
    size_t done = 0;
    while (done < total) {
        const int64_t frame = inputFrame + int64_t(done);
        const int64_t capture = clock.CaptureTime(frame);
        const RecordingTimeline::Stretch stretch = timeline.At(capture);
        // The frames up to where the recording starts or stops being paused.
        size_t count = total - done;
        if (stretch.end != RecordingTimeline::never) {
            // Times are in units of 100 ns. At 44,100 Hz, an end 1,000,000 units away gives 4410
            // frames. The minimum of 1 keeps the loop moving when the end is less than a frame
            // away.
            const double until = std::ceil(double(stretch.end - capture) * rate / 1e7);
            count = std::min(count, size_t(std::max(1.0, until)));
        }
        if (!stretch.recorded) {
            EndRun(track);
            done += count;
            continue;
        }
        const int64_t position = ToAudioFrames(stretch.recordingTime);
        if (inRun) {
            // The delay counts because frames going in now come out behind those the resampler
            // still holds. An error of 480 frames is spread over 96,000; one of 1441 ends the run,
            // and the block below starts another at `position`.
            const int64_t error = position - (nextPosition + resampler.Delay());
            if (std::llabs(error) > jumpFrames) {
                EndRun(track);
            } else if (std::llabs(error) <= 2) {
                resampler.Stretch(0, 0);
            } else {
                // At most 0.5 % faster or slower: no audible change of pitch.
                resampler.Stretch(int(error), int(std::max<int64_t>(48'000, std::llabs(error) * 200)));
            }
        }
        if (!inRun) {
            inRun = true;
            nextPosition = position;
        }
        output.clear();
        resampler.Convert(input.data() + done * 2, count, output);
        track.Put(nextPosition, output.data(), output.size() / 2);
        nextPosition += int64_t(output.size() / 2);
        done += count;
    }
    // Dropped frames count too, so frame numbers stay in step with the source.
    input.clear();
    inputFrame += int64_t(total);
    if (final) {
        EndRun(track);
    }
}

void SourceAligner::EndRun(SourceTrack &track)
{
    if (!inRun) {
        return;
    }
    output.clear();
    // The held-back tail goes right behind the run. nextPosition is not moved on, as the next run
    // sets it afresh.
    resampler.Flush(output);
    track.Put(nextPosition, output.data(), output.size() / 2);
    inRun = false;
}

} // namespace pictarra::recorder
