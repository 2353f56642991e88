// The audio side of a running recording: one thread that mixes every source on the recording's
// clock, so a silent or stalled source only ever contributes silence.

#include "host/recorder/screen_recorder.h"

#include "host/recorder/audio_source.h"
#include "host/recorder/clock.h"
#include "host/recorder/media_file.h"
#include "host/recorder/thread_priority.h"

#include <chrono>

namespace pictarra::recorder {

void ScreenRecorder::AudioLoop()
{
    RaiseThreadPriority();
    std::vector<std::deque<float> *> queues;
    for (const auto &source : audioSources) {
        queues.push_back(&source->Queue());
    }
    std::vector<float> mix;
    std::vector<int16_t> pcm;
    const auto sink = [this](AVPacket *packet) { WriteAudioPacket(packet); };
    while (recording) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto &source : audioSources) {
            source->Drain();
        }
        if (paused) {
            for (const auto &source : audioSources) {
                source->Reset();
            }
            continue;
        }
        const int64_t n = FramesDue(Now100ns(), startTime, pausedTotal, audioFrames);
        if (n <= 0) {
            continue;
        }
        MixToPcm16(queues, n, mix, pcm);
        {
            std::lock_guard lock(writerLock);
            if (recording) {
                audio->Write(pcm.data(), n, sink);
            }
        }
        audioFrames += uint64_t(n);
    }
}

void ScreenRecorder::WriteAudioPacket(AVPacket *packet)
{
    file->Write(packet, audioStream, AVRational { 1, AudioEncoder::sampleRate });
}

} // namespace pictarra::recorder
