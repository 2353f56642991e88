// Literal-only deflate blocks, inflated by zlib: every byte must come back, blocks from several
// calls must join into one stream, and the code must stay within deflate's 15-bit limit.
#include "app/services/literal_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using pictarra::app::histogramOf;
using pictarra::app::literalDeflate;
using pictarra::app::literalDeflateBound;

namespace {

using Bytes = std::vector<unsigned char>;

// Appends one call's output, with guard bytes after the bound that must stay untouched.
void deflateInto(Bytes &stream, const Bytes &data, bool last)
{
    const std::size_t bound = literalDeflateBound(data.size());
    const std::size_t start = stream.size();
    stream.resize(start + bound + 16, 0xA5);
    const std::size_t written =
        literalDeflate(data.data(), data.size(), histogramOf(data.data(), data.size()), last,
                       stream.data() + start);
    ASSERT_LE(written, bound);
    for (std::size_t i = start + bound; i < stream.size(); ++i)
        ASSERT_EQ(stream[i], 0xA5) << "wrote past the bound";
    stream.resize(start + written);
}

// Inflates a raw deflate stream; the error text is empty when it ended cleanly after all input.
std::string inflateRaw(const Bytes &stream, Bytes &out, std::size_t expectedSize)
{
    z_stream z {};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return "inflateInit2";
    out.assign(expectedSize + 64, 0);
    z.next_in = const_cast<unsigned char *>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    std::string error;
    if (status != Z_STREAM_END)
        error = "inflate: " + std::to_string(status) + (z.msg ? std::string(" ") + z.msg : "");
    else if (z.avail_in != 0)
        error = "input left after the final block";
    out.resize(z.total_out);
    inflateEnd(&z);
    return error;
}

Bytes randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto &b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// Byte b occurs about 2^-(b/4) as often: a tree built from the counts as they are would need
// codes far longer than 15 bits.
Bytes steeplySkewed(std::size_t size)
{
    Bytes bytes;
    std::mt19937 random(7);
    std::geometric_distribution<int> steep(0.16);
    while (bytes.size() < size)
        bytes.push_back(static_cast<unsigned char>(std::min(steep(random), 255)));
    // Every value at least once.
    for (int b = 0; b < 256; ++b)
        bytes[std::size_t(b) * 97 % size] = static_cast<unsigned char>(b);
    return bytes;
}

// Small differences around zero, as a filtered photograph gives.
Bytes grain(std::size_t size)
{
    std::mt19937 random(11);
    std::normal_distribution<double> spread(0, 6);
    Bytes bytes(size);
    for (auto &b : bytes)
        b = static_cast<unsigned char>(int(std::lround(spread(random))));
    return bytes;
}

struct Case
{
    const char *name;
    Bytes data;
};

class LiteralDeflateRoundTrip : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(LiteralDeflateRoundTrip, InflatesToTheSameBytesAsOneFinalBlockOrAfterOthers)
{
    const Bytes &data = GetParam().data;
    for (const bool afterOthers : { false, true }) {
        Bytes stream;
        Bytes expected;
        if (afterOthers) {
            const Bytes first = grain(1000);
            deflateInto(stream, first, false);
            deflateInto(stream, {}, false);
            expected = first;
        }
        deflateInto(stream, data, true);
        expected.insert(expected.end(), data.begin(), data.end());
        Bytes out;
        ASSERT_EQ(inflateRaw(stream, out, expected.size()), "") << "after others: " << afterOthers;
        EXPECT_TRUE(out == expected) << "after others: " << afterOthers;
    }
}

INSTANTIATE_TEST_SUITE_P(Data, LiteralDeflateRoundTrip,
                         ::testing::Values(Case { "Empty", {} }, Case { "OneByte", { 0x42 } },
                                           Case { "OneValueRepeated", Bytes(100000, 0x55) },
                                           Case { "Grain", grain(300000) },
                                           Case { "SteeplySkewed", steeplySkewed(400000) },
                                           // Needs more than one stored block when kept as it is.
                                           Case { "Incompressible", randomBytes(200000, 3) }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LiteralDeflate, ShrinksGrainAndStoresWhatCannotShrink)
{
    const Bytes photo = grain(200000);
    Bytes stream;
    deflateInto(stream, photo, true);
    // The grain holds about 4.63 bits of information per byte; a Huffman code comes close.
    EXPECT_LT(stream.size(), photo.size() * 4.75 / 8);

    const Bytes noise = randomBytes(200000, 5);
    Bytes stored;
    deflateInto(stored, noise, true);
    EXPECT_LE(stored.size(), noise.size() + 5 * 4) << "kept as stored blocks";
}
