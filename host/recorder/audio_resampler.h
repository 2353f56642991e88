#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SwrContext;

namespace pictarra::recorder {

// Converts one source's stereo float frames to 48 kHz with a band-limited filter, so a source at
// another rate adds no aliases. Its rate can be stretched a little to follow a source clock that
// runs apart from the recorder's.
class AudioResampler
{
public:
    static constexpr int outputRate = 48000;

    AudioResampler();
    ~AudioResampler();
    AudioResampler(const AudioResampler &) = delete;
    AudioResampler &operator=(const AudioResampler &) = delete;

    // 0, or the library's error code.
    int Open(double inputRate);
    // Appends the output for `frames` interleaved stereo frames to `out` (some output is held
    // back until the filter has seen what follows it).
    int Convert(const float *stereo, size_t frames, std::vector<float> &out);
    // Appends everything held back, and starts afresh.
    int Flush(std::vector<float> &out);
    // Output frames that the input given so far still holds back.
    int64_t Delay() const;
    // Over the next `distance` output frames, makes `extra` more (fewer when negative).
    int Stretch(int extra, int distance);

private:
    struct Free
    {
        void operator()(SwrContext *context) const;
    };
    std::unique_ptr<SwrContext, Free> context;
    double rate = outputRate;
};

} // namespace pictarra::recorder
