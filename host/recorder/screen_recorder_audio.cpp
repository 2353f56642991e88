// The audio side of a running recording: one thread that places every source's sound on the
// recording's timeline by its capture time and mixes it a fixed while behind real time, so that
// late, bunched or missing delivery never moves the sound against the picture.

#include "host/recorder/screen_recorder.h"

#include "host/recorder/audio_source.h"
#include "host/recorder/clock.h"
#include "host/recorder/media_file.h"
#include "host/recorder/thread_priority.h"

#include <algorithm>
#include <chrono>

namespace pictarra::recorder {

namespace {

// How far behind real time the mix is written: sound that arrives later than this is lost.
constexpr int64_t kMixDelayFrames = 48'000;
// After a stop, how long sound captured before it may still take to arrive.
constexpr int64_t kStopWait = 3'000'000;

} // namespace

void ScreenRecorder::AudioLoop()
{
    RaiseThreadPriority();
    std::vector<float> mix;
    std::vector<int16_t> pcm;
    RecordingTimeline known;
    const auto sink = [this](AVPacket *packet) { WriteAudioPacket(packet); };
    const auto readTimeline = [&] {
        std::lock_guard lock(timelineLock);
        known = timeline;
    };
    const auto mixUntil = [&](int64_t until) {
        while (int64_t(audioFrames) < until) {
            const int64_t from = int64_t(audioFrames);
            const int64_t n = std::min<int64_t>(until - from, 48'000);
            mix.assign(size_t(n) * 2, 0.0f);
            for (const auto &source : audioSources) {
                source->Track().TakeInto(from, size_t(n), mix.data());
            }
            ToPcm16(mix, pcm);
            {
                std::lock_guard lock(writerLock);
                audio->Write(pcm.data(), n, sink);
            }
            audioFrames += uint64_t(n);
        }
    };

    while (recording) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        readTimeline();
        for (const auto &source : audioSources) {
            source->Drain(known);
        }
        if (recording) {
            mixUntil(ToAudioFrames(known.Elapsed(Now100ns())) - kMixDelayFrames);
        }
    }
    if (stopTime <= 0) {
        return; // abandoned, not stopped: the file goes
    }
    // The sound up to the stop belongs in the file; what was captured just before it may still
    // be on its way.
    readTimeline();
    const int64_t giveUp = Now100ns() + kStopWait;
    for (;;) {
        bool complete = true;
        for (const auto &source : audioSources) {
            source->Drain(known);
            complete = complete && source->ReceivedUntil() >= stopTime;
        }
        if (complete || Now100ns() >= giveUp) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const auto &source : audioSources) {
        source->Drain(known, true);
    }
    mixUntil(ToAudioFrames(known.Elapsed(stopTime)));
}

void ScreenRecorder::WriteAudioPacket(AVPacket *packet)
{
    file->Write(packet, audioStream, AVRational { 1, AudioEncoder::sampleRate });
}

} // namespace pictarra::recorder
