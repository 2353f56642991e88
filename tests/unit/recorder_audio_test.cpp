// Audio of a recording: reading the source's samples, resampling to 48 kHz stereo, mixing on the
// recording's clock.

#include "host/recorder/audio_mixing.h"
#include "host/recorder/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace pictarra::recorder;

namespace {

// Copies the samples in the machine's own byte order, so the little-endian layouts tested here
// match on a little-endian host.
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
    // Integers are divided by 2 to the power of bits - 1: -32768 / 32768 = -1 and 16384 / 32768 =
    // 0.5.
    EXPECT_FLOAT_EQ(ReadSample(s16.data(), 0, format(1, 16, false)), -1.0f);
    EXPECT_FLOAT_EQ(ReadSample(s16.data(), 1, format(1, 16, false)), 0.5f);

    // Three little-endian bytes: 0x800000 is the most negative, 0x400000 a half.
    const uint8_t s24[] = { 0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF };
    EXPECT_FLOAT_EQ(ReadSample(s24, 0, format(1, 24, false)), -1.0f);
    EXPECT_FLOAT_EQ(ReadSample(s24, 1, format(1, 24, false)), 0.5f);
    // The bytes FF FF FF are -1 once the sign is extended from bit 23; read as unsigned they would
    // come out near 2.0.
    EXPECT_FLOAT_EQ(ReadSample(s24, 2, format(1, 24, false)), -1.0f / 8388608.0f);

    const auto s32 = bytesOf(std::vector<int32_t> { INT32_MIN, 1 << 30 });
    EXPECT_FLOAT_EQ(ReadSample(s32.data(), 0, format(1, 32, false)), -1.0f);
    EXPECT_FLOAT_EQ(ReadSample(s32.data(), 1, format(1, 32, false)), 0.5f);

    const auto f32 = bytesOf(std::vector<float> { 0.25f, -2.0f });
    // Floats beyond full scale pass through unchanged; limiting is left to ToPcm16 after the mix.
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

    // Gives an optional, empty for a refused format, so the lines below reach into it just for
    // formats expected to be accepted.
    const auto pulse = [](pa_sample_format_t f, uint8_t channels) {
        return ToSourceFormat(pa_sample_spec { f, 44100, channels });
    };
    EXPECT_EQ(pulse(PA_SAMPLE_S16LE, 2)->bitsPerSample, 16);
    EXPECT_TRUE(pulse(PA_SAMPLE_FLOAT32LE, 1)->isFloat);
    EXPECT_EQ(pulse(PA_SAMPLE_S24LE, 2)->bitsPerSample, 24);
    EXPECT_EQ(pulse(PA_SAMPLE_S32LE, 8)->channels, 8);
    EXPECT_DOUBLE_EQ(pulse(PA_SAMPLE_S16LE, 2)->sampleRate, 44100.0);
    // Refused although some are close to accepted ones: S24_32LE keeps its 24 bits in four bytes,
    // so reading three bytes a sample would fall out of step, and the BE formats have their bytes
    // reversed.
    for (pa_sample_format_t refused :
         { PA_SAMPLE_U8, PA_SAMPLE_ALAW, PA_SAMPLE_ULAW, PA_SAMPLE_S16BE, PA_SAMPLE_S24_32LE,
           PA_SAMPLE_FLOAT32BE }) {
        EXPECT_FALSE(pulse(refused, 2).has_value()) << refused;
    }
}

TEST(RecorderAudio, MonoIsDoubledAndChannelsAfterTheSecondAreLeftOut)
{
    std::vector<float> stereo;
    const auto monoBytes = bytesOf(std::vector<int16_t> { 16384, -16384 });
    AppendStereo(monoBytes.data(), 2, false, format(1, 16, false), stereo);
    EXPECT_EQ(stereo, (std::vector<float> { 0.5f, 0.5f, -0.5f, -0.5f }));

    // 7.1: only front left and right count.
    stereo.clear();
    // The other six channels are loud at 0.9, so a downmix that let them in would show in the
    // result.
    const auto frame =
        bytesOf(std::vector<float> { 0.1f, 0.2f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f });
    AppendStereo(frame.data(), 1, false, format(8, 32, true), stereo);
    EXPECT_EQ(stereo, (std::vector<float> { 0.1f, 0.2f }));

    // A packet the server marks silent, and a hole without data.
    AppendStereo(frame.data(), 1, true, format(8, 32, true), stereo);
    // Null data counts as silence even with the flag unset. The buffer is not cleared first, so
    // the two calls must each append one frame of zeros after 0.1 and 0.2; skipping them would
    // pull later sound forward.
    AppendStereo(nullptr, 1, false, format(8, 32, true), stereo);
    EXPECT_EQ(stereo, (std::vector<float> { 0.1f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f }));
}

TEST(RecorderAudio, MixIsClippedNotWrapped)
{
    std::vector<int16_t> pcm;
    // Two sources at full scale summed; 0.1 * 32767 = 3276.7 keeps only its whole part.
    ToPcm16({ 2.0f, -2.0f, 1.0f, -1.0f, 0.1f, 0.2f }, pcm);
    // Both signs scale by 32767, so -1.0 gives -32767 and not -32768. Unclipped, 2.0 would become
    // 65534, which wraps to -2 in 16 bits.
    EXPECT_EQ(pcm, (std::vector<int16_t> { 32767, -32767, 32767, -32767, 3276, 6553 }));
}
