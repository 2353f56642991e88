/*
 * Checks the binary message codec from both sides: encoded values must decode to equal values, and
 * handwritten bytes pin down the layout and the inputs that must be refused. Method calls and
 * reply envelopes get the same treatment, since they are built from the same encoded values. One
 * test decodes in a child process with capped memory, to show that claimed lengths do not drive
 * allocation. The last test fixes how values of different kinds are ordered.
 */
#include "engine/standard_message_codec.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

using namespace pictarra::engine;

namespace {

// Takes ints so that characters and values such as 0xfe can be mixed without narrowing errors;
// only the low eight bits of each are kept.
ByteList bytes(std::initializer_list<int> values)
{
    ByteList out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

// A decode failure is recorded here and replaced by a marker string, so the caller can carry on
// and its own comparison fails too.
EncodableValue roundTrip(const EncodableValue &value)
{
    auto decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded.ok() ? decoded.value() : EncodableValue("<failed>");
}

// Wraps a null in the given number of lists: 0 gives null, 2 gives [[null]].
EncodableValue nested(int levels)
{
    EncodableValue value;
    for (int i = 0; i < levels; ++i) {
        value = EncodableList { value };
    }
    return value;
}

} // namespace

TEST(EngineCodec, EveryKindSurvivesARoundTrip)
{
    EncodableMap inner { { EncodableValue("x"), EncodableValue(1.25) },
                         { EncodableValue(int32_t(7)), EncodableList { true, EncodableValue() } } };
    // The NaN key matters: the outer map can equal its copy only if NaN equals itself, which plain
    // double comparison denies.
    EncodableMap outer {
        { EncodableValue("inner"), inner },
        { EncodableValue(false), ByteList { 0, 1, 255 } },
        { EncodableValue(int64_t(1) << 40), EncodableValue("value") },
        { EncodableValue(std::numeric_limits<double>::quiet_NaN()), EncodableValue("nan key") },
    };
    const std::vector<EncodableValue> values = {
        EncodableValue(),
        EncodableValue(true),
        EncodableValue(false),
        EncodableValue(std::numeric_limits<int32_t>::min()),
        EncodableValue(std::numeric_limits<int32_t>::max()),
        EncodableValue(std::numeric_limits<int64_t>::min()),
        EncodableValue(std::numeric_limits<int64_t>::max()),
        EncodableValue(-0.0),
        EncodableValue(std::numeric_limits<double>::infinity()),
        EncodableValue(std::numeric_limits<double>::denorm_min()),
        EncodableValue(""),
        EncodableValue("Grüße \xF0\x9F\x93\xB7"),
        EncodableValue(std::string(253, 'a')), // largest one-byte size
        EncodableValue(std::string(254, 'b')), // first two-byte size
        EncodableValue(std::string(70000, 'c')), // four-byte size
        EncodableValue(ByteList {}),
        EncodableValue(ByteList(300, 0)),
        EncodableValue(EncodableList {}),
        EncodableValue(EncodableMap {}),
        EncodableValue(outer),
        nested(StandardMessageCodec::maxDepth),
    };
    for (const auto &value : values) {
        EXPECT_EQ(roundTrip(value), value) << "kind " << value.index();
    }
}

TEST(EngineCodec, NaNAndSignedZeroKeepTheirBits)
{
    const auto nan = roundTrip(EncodableValue(std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(nan.is<double>());
    EXPECT_TRUE(std::isnan(nan.get<double>()));
    const auto negativeZero = roundTrip(EncodableValue(-0.0));
    // Comparing with 0.0 would not do, since plain doubles treat -0.0 and 0.0 as equal.
    // EncodableValue keeps them apart, as the next check shows.
    EXPECT_TRUE(std::signbit(negativeZero.get<double>()));
    EXPECT_NE(EncodableValue(-0.0), EncodableValue(0.0));
}

TEST(EngineCodec, IntegerPicksTheNarrowestWidth)
{
    struct Case
    {
        int64_t value;
        bool fitsInt32;
    };
    const Case cases[] = {
        { 0, true },
        { std::numeric_limits<int32_t>::max(), true },
        { int64_t(std::numeric_limits<int32_t>::max()) + 1, false },
        { std::numeric_limits<int32_t>::min(), true },
        { int64_t(std::numeric_limits<int32_t>::min()) - 1, false },
        { std::numeric_limits<int64_t>::max(), false },
    };
    // The type byte is 3 for int32 and 4 for int64. So 2147483647 is written with 3, while
    // 2147483648 no longer fits and is written with 4; asInteger gives back either one as the same
    // number.
    for (const auto &c : cases) {
        const auto value = EncodableValue::integer(c.value);
        EXPECT_EQ(value.is<int32_t>(), c.fitsInt32) << c.value;
        EXPECT_EQ(StandardMessageCodec::encode(value).front(), c.fitsInt32 ? 3 : 4) << c.value;
        EXPECT_EQ(roundTrip(value).asInteger(), c.value);
    }
    // Text is not parsed as a number, even when it holds only digits.
    EXPECT_FALSE(EncodableValue("1").asInteger().has_value());
}

TEST(EngineCodec, WireLayout)
{
    EXPECT_EQ(StandardMessageCodec::encode(EncodableValue()), bytes({ 0 }));
    // Numbers are little-endian and follow the type byte without padding: -2 is 0xfffffffe, so fe
    // comes first.
    EXPECT_EQ(StandardMessageCodec::encode(EncodableValue::integer(-2)),
              bytes({ 3, 0xfe, 0xff, 0xff, 0xff }));
    EXPECT_EQ(StandardMessageCodec::encode(EncodableValue(1.0)),
              bytes({ 6, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f }));
    EXPECT_EQ(StandardMessageCodec::encode(EncodableValue("hi")), bytes({ 7, 2, 'h', 'i' }));
    EXPECT_EQ(StandardMessageCodec::encode(EncodableList { true, EncodableValue() }),
              bytes({ 12, 2, 1, 0 }));
    // Sizes up to 253 take a single byte. The byte 254 announces a two-byte size, here 300 =
    // 0x012c written as 2c 01, and 255 a four-byte one, as for the 0x10000 bytes below.
    auto longString = StandardMessageCodec::encode(EncodableValue(std::string(300, 'x')));
    EXPECT_EQ(ByteList(longString.begin(), longString.begin() + 4), bytes({ 7, 254, 0x2c, 0x01 }));
    auto huge = StandardMessageCodec::encode(EncodableValue(ByteList(0x10000, 1)));
    EXPECT_EQ(ByteList(huge.begin(), huge.begin() + 6), bytes({ 8, 255, 0, 0, 1, 0 }));
}

TEST(EngineCodec, MalformedInputIsRejected)
{
    struct Case
    {
        const char *name;
        ByteList input;
    };
    ByteList tooDeep;
    // The <= makes this one list more than maxDepth, each holding a single item, with a null in
    // the innermost. The round-trip test accepts exactly maxDepth levels, so the two tests
    // together fix the limit.
    for (int i = 0; i <= StandardMessageCodec::maxDepth; ++i) {
        tooDeep.insert(tooDeep.end(), { 12, 1 });
    }
    tooDeep.push_back(0);
    // Each group is a map with one entry, whose key is null and whose value is the next map. A
    // decoder that recursed through all of them could exhaust the stack.
    ByteList deepMaps;
    for (int i = 0; i < 100000; ++i) {
        deepMaps.insert(deepMaps.end(), { 13, 1, 0 });
    }

    // Apart from the deep nestings, the faults are small. For instance { 13, 1, 0 } is a map of
    // one entry with a null key and no value, { 1, 0 } is a complete true with a byte left over,
    // and { 13, 2, 1, 0, 1, 0 } holds the key true twice.
    const Case cases[] = {
        { "empty", {} },
        { "truncated int32", bytes({ 3, 1, 2 }) },
        { "truncated int64", bytes({ 4, 1, 2, 3, 4, 5, 6, 7 }) },
        { "truncated double", bytes({ 6, 0, 0 }) },
        { "truncated size", bytes({ 7, 254, 1 }) },
        { "truncated four-byte size", bytes({ 8, 255, 1, 0, 0 }) },
        { "truncated list", bytes({ 12, 3, 1, 1 }) },
        { "truncated map value", bytes({ 13, 1, 0 }) },
        { "unknown type 5", bytes({ 5, 0 }) },
        { "typed list 9 is not supported", bytes({ 9, 0 }) },
        { "unknown type 200", bytes({ 200 }) },
        { "string longer than the data", bytes({ 7, 5, 'a', 'b' }) },
        { "byte list of 4 GiB", bytes({ 8, 255, 0xff, 0xff, 0xff, 0xff, 1, 2 }) },
        { "list of 4 billion items", bytes({ 12, 255, 0xff, 0xff, 0xff, 0xff, 0, 0 }) },
        { "map of 65535 entries", bytes({ 13, 254, 0xff, 0xff, 0, 0 }) },
        { "nesting one level too deep", tooDeep },
        { "hundred thousand nested maps", deepMaps },
        { "trailing byte", bytes({ 1, 0 }) },
        { "overlong UTF-8", bytes({ 7, 2, 0xc0, 0xaf }) },
        { "UTF-16 surrogate in UTF-8", bytes({ 7, 3, 0xed, 0xa0, 0x80 }) },
        { "lone continuation byte", bytes({ 7, 1, 0x80 }) },
        { "code point above U+10FFFF", bytes({ 7, 4, 0xf4, 0x90, 0x80, 0x80 }) },
        { "cut multi-byte sequence", bytes({ 7, 2, 0xe2, 0x82 }) },
        { "repeated map key", bytes({ 13, 2, 1, 0, 1, 0 }) },
    };
    for (const auto &c : cases) {
        auto decoded = StandardMessageCodec::decode(c.input);
        EXPECT_FALSE(decoded.ok()) << c.name;
        EXPECT_FALSE(decoded.error().empty()) << c.name;
    }
}

namespace {

// Lists nested as deep as allowed, each claiming as many items as there are bytes left, with
// nothing behind the claims: a message that costs its sender 4 MB.
ByteList listsClaimingTheRestOfTheMessage(std::size_t size)
{
    ByteList message;
    // One level below the limit, so the nesting depth is not what gets the message refused.
    const int levels = StandardMessageCodec::maxDepth - 1;
    for (int level = 0; level < levels; ++level) {
        // Counts the bytes left after this level's six-byte header. For 4194304 bytes the first
        // list claims 4194298 items and the second 4194292. The size must exceed all the headers
        // together, or the unsigned subtraction wraps around.
        const auto count = static_cast<uint32_t>(size - message.size() - 6);
        message.insert(message.end(), { 12, 255 });
        for (int i = 0; i < 4; ++i)
            message.push_back(static_cast<uint8_t>(count >> (8 * i)));
    }
    message.resize(size, 0xff); // an unknown type byte: the first item is already an error
    return message;
}

// Linux reports VmSize in kB, hence the factor of 1024. stoull skips the leading blanks and stops
// at the unit. The result is 0 if the line cannot be found.
std::size_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

} // namespace

TEST(EngineCodecDeathTest, ClaimedLengthsReserveNoMoreThanTheMessageCanHold)
{
    const ByteList message = listsClaimingTheRestOfTheMessage(4 << 20);
    // Run where the address space is capped a little above what the process already uses, as on
    // a system without overcommit: a reservation that trusts the claims cannot be made there.
    const auto decodeUnderCap = [&] {
        // Leaves 256 MiB of headroom, plenty for a 4 MiB message but not for reserving millions of
        // values again at every level.
        const rlim_t limit = addressSpaceInUse() + (256u << 20);
        const rlimit cap { limit, limit };
        setrlimit(RLIMIT_AS, &cap);
        const auto decoded = StandardMessageCodec::decode(message);
        const auto call = StandardMessageCodec::decodeMethodCall(message);
        // Status 0 means that both decoders returned an error. An escaping std::bad_alloc would
        // never get this far. _Exit leaves at once, without running exit handlers or static
        // destructors.
        std::_Exit(!decoded.ok() && !call.ok() ? 0 : 2);
    };
    // The lambda runs in a child process, so neither the memory cap nor the exit touches the test
    // runner.
    EXPECT_EXIT(decodeUnderCap(), ::testing::ExitedWithCode(0), "");
}

TEST(EngineCodec, MethodCallRoundTrip)
{
    EncodableMap args { { EncodableValue("x"), EncodableValue::integer(5) } };
    auto decoded = StandardMessageCodec::decodeMethodCall(
        StandardMessageCodec::encodeMethodCall("start", EncodableValue(args)));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value().method, "start");
    EXPECT_EQ(decoded.value().arguments, EncodableValue(args));

    // A call is the name as an encoded string, directly followed by exactly one argument value,
    // which has to be present even when it is null.
    const ByteList bad[] = {
        bytes({ 3, 1, 0, 0, 0, 0 }), // the name is not a string
        bytes({ 7, 1, 'a' }), // no argument
        bytes({ 7, 1, 'a', 0, 0 }), // trailing byte
    };
    for (const auto &input : bad) {
        EXPECT_FALSE(StandardMessageCodec::decodeMethodCall(input).ok());
    }
}

TEST(EngineCodec, ReplyEnvelopes)
{
    const MethodResult results[] = {
        MethodResult::success(),
        MethodResult::success(EncodableList { EncodableValue("a"), EncodableValue::integer(1) }),
        MethodResult::error("bad_args"),
        MethodResult::error("start_failed", "Encoder failed (0x80004005)",
                            EncodableMap { { EncodableValue("step"), EncodableValue(3) } }),
        MethodResult::notImplemented(),
    };
    for (const auto &result : results) {
        const auto encoded = StandardMessageCodec::encodeResult(result);
        // Not implemented is the one result encoded as no bytes at all, so an empty reply decodes
        // back to it.
        EXPECT_EQ(encoded.empty(), result.isNotImplemented());
        auto decoded = StandardMessageCodec::decodeResult(encoded);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded.value(), result);
    }

    // Success is 0 and one value. An error is 1, then the code as a string, the message and the
    // details; the last case stops after code "e" and a null message.
    const ByteList bad[] = {
        bytes({ 2, 0 }), // unknown envelope
        bytes({ 0 }), // success without a value
        bytes({ 0, 0, 0 }), // success with a trailing byte
        bytes({ 1, 3, 1, 0, 0, 0, 0, 0 }), // numeric error code
        bytes({ 1, 7, 1, 'e', 1, 0 }), // boolean message
        bytes({ 1, 7, 1, 'e', 0 }), // no details
    };
    for (const auto &input : bad) {
        EXPECT_FALSE(StandardMessageCodec::decodeResult(input).ok());
    }
}

TEST(EngineCodec, OrderIsTotalAcrossKinds)
{
    // The kind decides before the value does, which is why int32 5 sorts below int64 1. Among
    // doubles, -0.0 comes before 0.0 and NaN after the numbers.
    const EncodableValue ascending[] = {
        EncodableValue(),
        EncodableValue(false),
        EncodableValue(true),
        EncodableValue(int32_t(5)),
        EncodableValue(int64_t(1)),
        EncodableValue(-1.0),
        EncodableValue(-0.0),
        EncodableValue(0.0),
        EncodableValue(2.0),
        EncodableValue(std::numeric_limits<double>::quiet_NaN()),
        EncodableValue("a"),
        EncodableValue("b"),
        EncodableValue(ByteList { 1 }),
        EncodableValue(EncodableList {}),
        EncodableValue(EncodableList { EncodableValue(1) }),
        EncodableValue(EncodableMap {}),
    };
    // Checks all pairs in both directions, including each value against itself, so an order that
    // contradicts itself or calls two different entries equal fails.
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << " vs " << j;
            EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << " vs " << j;
        }
    }
}
