// Feeds arbitrary bytes to every decoder of the channel codec. Whatever decodes must encode again
// to bytes that decode to the same thing, and that second encoding must be stable.

#include "engine/standard_message_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pictarra::engine;

namespace {

// Aborts instead of using assert, so the checks also work in builds with NDEBUG, and the fuzzer
// records the abort as a crash with its input.
void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void value(std::span<const uint8_t> input)
{
    auto first = StandardMessageCodec::decode(input);
    if (!first) {
        // Rejecting the input is fine, but a rejection has to carry an error text.
        check(!first.error().empty());
        return;
    }
    // The input itself is not compared with this encoding. Only bytes the encoder wrote must come
    // back unchanged after another decode and encode.
    const ByteList encoded = StandardMessageCodec::encode(first.value());
    auto second = StandardMessageCodec::decode(encoded);
    check(second.ok());
    check(second.value() == first.value());
    check(StandardMessageCodec::encode(second.value()) == encoded);
}

void methodCall(std::span<const uint8_t> input)
{
    auto first = StandardMessageCodec::decodeMethodCall(input);
    if (!first) {
        return;
    }
    const ByteList encoded = StandardMessageCodec::encodeMethodCall(first.value());
    auto second = StandardMessageCodec::decodeMethodCall(encoded);
    check(second.ok());
    // Name and arguments are compared one by one, and unlike in value() the bytes are not encoded
    // a second time.
    check(second.value().method == first.value().method);
    check(second.value().arguments == first.value().arguments);
}

void reply(std::span<const uint8_t> input)
{
    auto first = StandardMessageCodec::decodeResult(input);
    if (!first) {
        return;
    }
    const ByteList encoded = StandardMessageCodec::encodeResult(first.value());
    auto second = StandardMessageCodec::decodeResult(encoded);
    check(second.ok());
    check(second.value() == first.value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> input(data, size);
    value(input);
    methodCall(input);
    reply(input);
    // libFuzzer expects 0 here; failures are reported only through the abort in check().
    return 0;
}
