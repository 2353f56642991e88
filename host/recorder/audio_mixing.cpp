/*
 * Turns a source's raw interleaved bytes into stereo floats, and mixed floats into 16-bit PCM.
 * AppendStereo walks the frames and reads each sample through ReadSample, which relies on a format
 * that IsUsableFormat accepts: another integer width reads as zero.
 */
#include "host/recorder/audio_mixing.h"

#include <algorithm>
#include <cstring>

namespace pictarra::recorder {

bool IsUsableFormat(const SourceFormat &format)
{
    if (format.channels <= 0 || format.sampleRate <= 0) {
        return false;
    }
    if (format.isFloat) {
        return format.bitsPerSample == 32;
    }
    return format.bitsPerSample == 16 || format.bitsPerSample == 24 || format.bitsPerSample == 32;
}

// `k` counts samples across all channels, not frames. The bytes are copied out because packed data
// need not be aligned for the type.
float ReadSample(const uint8_t *data, size_t k, const SourceFormat &format)
{
    if (format.isFloat) {
        float value;
        std::memcpy(&value, data + k * 4, 4);
        return value;
    }
    switch (format.bitsPerSample) {
    case 16: {
        int16_t value;
        std::memcpy(&value, data + k * 2, 2);
        return float(value) * (1.0f / 32768.0f);
    }
    case 24: {
        // The bytes FF FF FF become 0xFFFFFF00, and the signed shift back by 8 gives -1.
        const uint8_t *p = data + k * 3;
        // The top byte carries the sign into the 32-bit value.
        const int32_t value =
            int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return float(value) * (1.0f / 8388608.0f);
    }
    case 32: {
        int32_t value;
        std::memcpy(&value, data + k * 4, 4);
        return float(double(value) / 2147483648.0);
    }
    default:
        return 0.0f;
    }
}

void AppendStereo(const uint8_t *data, size_t frames, bool silent, const SourceFormat &format,
                  std::vector<float> &stereo)
{
    const size_t n = size_t(format.channels);
    stereo.reserve(stereo.size() + frames * 2);
    for (size_t j = 0; j < frames; ++j) {
        if (silent || !data) {
            stereo.push_back(0.0f);
            stereo.push_back(0.0f);
            continue;
        }
        // With 6 channels, frame 2 takes samples 12 and 13.
        const float left = ReadSample(data, j * n, format);
        const float right = n >= 2 ? ReadSample(data, j * n + 1, format) : left;
        stereo.push_back(left);
        stereo.push_back(right);
    }
}

void ToPcm16(const std::vector<float> &mix, std::vector<int16_t> &pcm)
{
    pcm.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        // Clamped before the cast, since converting a float outside the range of int16_t is
        // undefined. 1.5 gives 32767 and -1.0 gives -32767.
        pcm[i] = int16_t(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f);
    }
}

} // namespace pictarra::recorder
