#pragma once

// Turning what an audio source delivers into 48 kHz stereo, and mixing the sources into 16-bit
// PCM on the recording's clock. Pure arithmetic: the PulseAudio side is in audio_source.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace pictarra::recorder {

// A source's sample layout: interleaved frames of `channels` samples.
struct SourceFormat
{
    int channels = 0;
    int bitsPerSample = 0; // container bits
    bool isFloat = false;
    double sampleRate = 48000.0;
};

// 32-bit float, or signed little-endian integers of 16, 24 or 32 bits, with at least one channel.
bool IsUsableFormat(const SourceFormat &format);

// Sample k of the data as a float in -1 ... 1.
float ReadSample(const uint8_t *data, size_t k, const SourceFormat &format);

// Resamples one source to 48 kHz stereo by linear interpolation, keeping at most 0.5 s.
class Resampler
{
public:
    static constexpr size_t maxQueued = 48000; // values, i.e. 24 000 stereo frames

    explicit Resampler(const SourceFormat &format);

    // Appends `frames` frames of the source's layout as stereo: mono is doubled, channels after
    // the second are left out, and a silent packet gives zeros.
    void Append(const uint8_t *data, size_t frames, bool silent);
    // Moves what can be interpolated from the input to the queue.
    void Resample();
    void Reset();

    double Step() const { return step; }
    std::deque<float> &Queue() { return queue; }
    const std::vector<float> &Input() const { return input; }

private:
    SourceFormat format;
    double step = 1.0; // source frames per output frame
    double readPosition = 0.0;
    std::vector<float> input; // interleaved left, right
    std::deque<float> queue; // interleaved left, right at 48 kHz
};

// How many 48 kHz frames are due at `now` (100 ns units): the mix stays 50 ms behind real time,
// and at most one second is written at once.
int64_t FramesDue(int64_t now, int64_t startTime, int64_t pausedTotal, uint64_t audioFrames);

// Takes up to 2n values from the front of each queue and sums them into `mix` (2n values,
// silence where a queue runs short), then converts to 16-bit: clipped to -1 ... 1, times 32 767,
// fraction discarded.
void MixToPcm16(const std::vector<std::deque<float> *> &queues, int64_t n, std::vector<float> &mix,
                std::vector<int16_t> &pcm);

} // namespace pictarra::recorder
