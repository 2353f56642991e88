#pragma once

// Reading what an audio source delivers as stereo floats, and the mix as 16-bit PCM. Pure
// arithmetic: the PulseAudio side is in audio_source, the timing in audio_timeline.

#include <cstddef>
#include <cstdint>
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

// Appends `frames` frames of the source's layout to `stereo` as interleaved left, right: mono is
// doubled, channels after the second are left out, and a silent packet (or none) gives zeros.
void AppendStereo(const uint8_t *data, size_t frames, bool silent, const SourceFormat &format,
                  std::vector<float> &stereo);

// The mix as 16-bit PCM: clipped to -1 ... 1, times 32 767, fraction discarded.
void ToPcm16(const std::vector<float> &mix, std::vector<int16_t> &pcm);

} // namespace pictarra::recorder
