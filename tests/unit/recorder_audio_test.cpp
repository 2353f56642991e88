// Audio of a recording: reading the source's samples, resampling to 48 kHz stereo, mixing on the
// recording's clock.

#include "host/recorder/audio_mixing.h"
#include "host/recorder/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace pictarra::recorder;

namespace {

template<class T> std::vector<uint8_t> bytesOf(const std::vector<T> &samples)
{
    std::vector<uint8_t> bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

SourceFormat format(int channels, int bits, bool isFloat, double rate = 48000)
{
    return SourceFormat { channels, bits, isFloat, rate };
}

} // namespace

TEST(RecorderAudio, SamplesOfEverySupportedLayoutReadAsFloats)
{
    const auto s16 = bytesOf(std::vector<int16_t> { -32768, 16384, 32767 });
    EXPECT_FLOAT_EQ(ReadSample(s16.data(), 0, format(1, 16, false)), -1.0f);
    EXPECT_FLOAT_EQ(ReadSample(s16.data(), 1, format(1, 16, false)), 0.5f);

    // Three little-endian bytes: 0x800000 is the most negative, 0x400000 a half.
    const uint8_t s24[] = { 0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF };
    EXPECT_FLOAT_EQ(ReadSample(s24, 0, format(1, 24, false)), -1.0f);
    EXPECT_FLOAT_EQ(ReadSample(s24, 1, format(1, 24, false)), 0.5f);
    EXPECT_FLOAT_EQ(ReadSample(s24, 2, format(1, 24, false)), -1.0f / 8388608.0f);

    const auto s32 = bytesOf(std::vector<int32_t> { INT32_MIN, 1 << 30 });
    EXPECT_FLOAT_EQ(ReadSample(s32.data(), 0, format(1, 32, false)), -1.0f);
    EXPECT_FLOAT_EQ(ReadSample(s32.data(), 1, format(1, 32, false)), 0.5f);

    const auto f32 = bytesOf(std::vector<float> { 0.25f, -2.0f });
    EXPECT_FLOAT_EQ(ReadSample(f32.data(), 1, format(1, 32, true)), -2.0f);
}

TEST(RecorderAudio, OnlyFloat32AndSigned16To32BitSourcesAreUsable)
{
    EXPECT_TRUE(IsUsableFormat(format(2, 32, true)));
    EXPECT_TRUE(IsUsableFormat(format(1, 16, false)));
    EXPECT_TRUE(IsUsableFormat(format(8, 24, false)));
    EXPECT_TRUE(IsUsableFormat(format(2, 32, false)));
    EXPECT_FALSE(IsUsableFormat(format(2, 8, false)));
    EXPECT_FALSE(IsUsableFormat(format(2, 64, true)));
    EXPECT_FALSE(IsUsableFormat(format(0, 16, false)));

    const auto pulse = [](pa_sample_format_t f, uint8_t channels) {
        return ToSourceFormat(pa_sample_spec { f, 44100, channels });
    };
    EXPECT_EQ(pulse(PA_SAMPLE_S16LE, 2)->bitsPerSample, 16);
    EXPECT_TRUE(pulse(PA_SAMPLE_FLOAT32LE, 1)->isFloat);
    EXPECT_EQ(pulse(PA_SAMPLE_S24LE, 2)->bitsPerSample, 24);
    EXPECT_EQ(pulse(PA_SAMPLE_S32LE, 8)->channels, 8);
    EXPECT_DOUBLE_EQ(pulse(PA_SAMPLE_S16LE, 2)->sampleRate, 44100.0);
    for (pa_sample_format_t refused :
         { PA_SAMPLE_U8, PA_SAMPLE_ALAW, PA_SAMPLE_ULAW, PA_SAMPLE_S16BE, PA_SAMPLE_S24_32LE,
           PA_SAMPLE_FLOAT32BE }) {
        EXPECT_FALSE(pulse(refused, 2).has_value()) << refused;
    }
}

TEST(RecorderAudio, MonoIsDoubledAndChannelsAfterTheSecondAreLeftOut)
{
    Resampler mono(format(1, 16, false));
    const auto monoBytes = bytesOf(std::vector<int16_t> { 16384, -16384 });
    mono.Append(monoBytes.data(), 2, false);
    EXPECT_EQ(mono.Input(), (std::vector<float> { 0.5f, 0.5f, -0.5f, -0.5f }));

    // 7.1: only front left and right count.
    Resampler surround(format(8, 32, true));
    const auto frame =
        bytesOf(std::vector<float> { 0.1f, 0.2f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f });
    surround.Append(frame.data(), 1, false);
    EXPECT_EQ(surround.Input(), (std::vector<float> { 0.1f, 0.2f }));

    // A packet the server marks silent.
    surround.Append(frame.data(), 1, true);
    EXPECT_EQ(surround.Input(), (std::vector<float> { 0.1f, 0.2f, 0.0f, 0.0f }));
}

TEST(RecorderAudio, ResamplingTo48kHzIsLinearAndKeepsItsPlaceAcrossCalls)
{
    Resampler cd(format(2, 32, true, 44100));
    EXPECT_DOUBLE_EQ(cd.Step(), 0.91875);
    // A ramp: every output sample must lie on it, wherever the read position falls.
    std::vector<float> ramp;
    for (int i = 0; i < 882; ++i) {
        ramp.push_back(float(i) / 1000.0f);
        ramp.push_back(-float(i) / 1000.0f);
    }
    const auto bytes = bytesOf(ramp);
    cd.Append(bytes.data(), 441, false);
    cd.Resample();
    const size_t first = cd.Queue().size() / 2;
    EXPECT_NEAR(double(first), 480.0, 1.0);
    cd.Append(bytes.data() + 441 * 8, 441, false);
    cd.Resample();
    EXPECT_NEAR(double(cd.Queue().size() / 2), 960.0, 1.0);
    for (size_t k = 0; k < cd.Queue().size() / 2; ++k) {
        const double expected = double(k) * 0.91875 / 1000.0;
        ASSERT_NEAR(cd.Queue()[2 * k], expected, 1e-5) << k;
        ASSERT_NEAR(cd.Queue()[2 * k + 1], -expected, 1e-5) << k;
    }
    // At most the last half second waits to be mixed.
    std::vector<float> second(2 * 44100 * 2, 0.25f);
    const auto more = bytesOf(second);
    cd.Append(more.data(), 2 * 44100, false);
    cd.Resample();
    EXPECT_EQ(cd.Queue().size(), Resampler::maxQueued);

    cd.Reset();
    EXPECT_TRUE(cd.Queue().empty());
    EXPECT_TRUE(cd.Input().empty());
}

TEST(RecorderAudio, MixingSumsClipsAndPadsWithSilence)
{
    std::deque<float> full { 1.0f, -1.0f, 0.75f, -0.75f, 0.1f, 0.2f };
    std::deque<float> alsoFull { 1.0f, -1.0f, 0.75f, -0.75f };
    std::vector<float> mix;
    std::vector<int16_t> pcm;
    MixToPcm16({ &full, &alsoFull }, 4, mix, pcm);
    // Clipped to +-32767 rather than wrapped; the shorter source adds silence; 0.1 * 32767 =
    // 3276.7 keeps only its whole part.
    EXPECT_EQ(pcm, (std::vector<int16_t> { 32767, -32767, 32767, -32767, 3276, 6553, 0, 0 }));
    EXPECT_TRUE(full.empty());
    EXPECT_TRUE(alsoFull.empty());

    std::deque<float> longer(10, 0.5f);
    MixToPcm16({ &longer }, 2, mix, pcm);
    EXPECT_EQ(pcm, (std::vector<int16_t>(4, 16383)));
    EXPECT_EQ(longer.size(), 6u);
}

TEST(RecorderAudio, FramesAreDueFiftyMillisecondsBehindTheClockAtMostOneSecondAtOnce)
{
    const int64_t start = 1'000'000'000;
    // 50 ms in: nothing yet.
    EXPECT_EQ(FramesDue(start + 500'000, start, 0, 0), 0);
    // 60 ms in: 10 ms = 480 frames.
    EXPECT_EQ(FramesDue(start + 600'000, start, 0, 0), 480);
    EXPECT_EQ(FramesDue(start + 600'000, start, 0, 300), 180);
    EXPECT_EQ(FramesDue(start + 600'000, start, 0, 480), 0);
    // Paused time does not count.
    EXPECT_EQ(FramesDue(start + 20'600'000, start, 20'000'000, 0), 480);
    // After a stall the loop catches up a second per pass.
    EXPECT_EQ(FramesDue(start + 100'500'000, start, 0, 0), 48'000);
}
