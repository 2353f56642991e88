/*
 * Wraps one libswresample context that takes and gives interleaved stereo floats. Open has to
 * succeed before the other calls, which use its context; Convert then carries filter state from
 * one piece to the next, until Flush empties it.
 */
#include "host/recorder/audio_resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>

namespace pictarra::recorder {

void AudioResampler::Free::operator()(SwrContext *c) const
{
    swr_free(&c);
}

AudioResampler::AudioResampler() = default;
AudioResampler::~AudioResampler() = default;

int AudioResampler::Open(double inputRate)
{
    // Kept so that Flush can open a new context at the same rate.
    rate = inputRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext *raw = nullptr;
    int result = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, outputRate, &stereo,
                                     AV_SAMPLE_FMT_FLT, int(std::lround(inputRate)), 0, nullptr);
    // Owned before the result is checked, so an early return leaks nothing; a second Open frees
    // the previous context here.
    context.reset(raw);
    if (result < 0) {
        return result;
    }
    // Always through the filter, also at 48 kHz, so that the rate can be stretched at any time.
    av_opt_set_int(raw, "flags", SWR_FLAG_RESAMPLE, 0);
    return swr_init(raw);
}

int AudioResampler::Convert(const float *stereo, size_t frames, std::vector<float> &out)
{
    // An upper bound that includes what the filter holds back. `out` grows by this much and is
    // trimmed to the frames really made, or to its old length on failure.
    const int room = swr_get_out_samples(context.get(), int(frames));
    if (room < 0) {
        return room;
    }
    const size_t before = out.size();
    out.resize(before + size_t(room) * 2);
    auto *target = reinterpret_cast<uint8_t *>(out.data() + before);
    const auto *source = reinterpret_cast<const uint8_t *>(stereo);
    // A null input makes the library give out what it still holds.
    const int made = swr_convert(context.get(), &target, room, frames ? &source : nullptr,
                                 int(frames));
    out.resize(before + size_t(std::max(made, 0)) * 2);
    return made < 0 ? made : 0;
}

int AudioResampler::Flush(std::vector<float> &out)
{
    const int result = Convert(nullptr, 0, out);
    if (result < 0) {
        return result;
    }
    // A drained context is replaced by a new one, which also ends any stretch in progress.
    return Open(rate);
}

int64_t AudioResampler::Delay() const
{
    return swr_get_delay(context.get(), outputRate);
}

int AudioResampler::Stretch(int extra, int distance)
{
    return swr_set_compensation(context.get(), extra, distance);
}

} // namespace pictarra::recorder
