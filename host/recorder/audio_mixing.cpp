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

Resampler::Resampler(const SourceFormat &sourceFormat)
    : format(sourceFormat)
    , step(sourceFormat.sampleRate / 48000.0)
{ }

void Resampler::Append(const uint8_t *data, size_t frames, bool silent)
{
    const size_t n = size_t(format.channels);
    input.reserve(input.size() + frames * 2);
    for (size_t j = 0; j < frames; ++j) {
        if (silent || !data) {
            input.push_back(0.0f);
            input.push_back(0.0f);
            continue;
        }
        const float left = ReadSample(data, j * n, format);
        const float right = n >= 2 ? ReadSample(data, j * n + 1, format) : left;
        input.push_back(left);
        input.push_back(right);
    }
}

void Resampler::Resample()
{
    const double frames = double(input.size() / 2);
    while (frames > readPosition + 1) {
        const size_t i = size_t(readPosition);
        const float t = float(readPosition - double(i));
        for (size_t c = 0; c < 2; ++c) {
            const float a = input[2 * i + c];
            const float b = input[2 * (i + 1) + c];
            queue.push_back(a + (b - a) * t);
        }
        readPosition += step;
    }
    const size_t consumed = std::min(size_t(readPosition), input.size() / 2);
    input.erase(input.begin(), input.begin() + std::ptrdiff_t(consumed * 2));
    readPosition -= double(consumed);
    while (queue.size() > maxQueued) {
        queue.pop_front();
    }
}

void Resampler::Reset()
{
    input.clear();
    queue.clear();
    readPosition = 0.0;
}

int64_t FramesDue(int64_t now, int64_t startTime, int64_t pausedTotal, uint64_t audioFrames)
{
    const int64_t elapsed = now - startTime - pausedTotal - 500'000;
    if (elapsed <= 0) {
        return 0;
    }
    const int64_t n = elapsed * 48'000 / 10'000'000 - int64_t(audioFrames);
    return std::min<int64_t>(n, 48'000);
}

void MixToPcm16(const std::vector<std::deque<float> *> &queues, int64_t n, std::vector<float> &mix,
                std::vector<int16_t> &pcm)
{
    const size_t values = size_t(n) * 2;
    mix.assign(values, 0.0f);
    for (std::deque<float> *queue : queues) {
        const size_t m = std::min(queue->size(), values);
        for (size_t i = 0; i < m; ++i) {
            mix[i] += (*queue)[i];
        }
        queue->erase(queue->begin(), queue->begin() + std::ptrdiff_t(m));
    }
    pcm.resize(values);
    for (size_t i = 0; i < values; ++i) {
        pcm[i] = int16_t(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f);
    }
}

} // namespace pictarra::recorder
