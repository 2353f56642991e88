#pragma once

// Binary codec for channel messages. Standard library only (the fuzzer builds it without Qt).
//
// Layout of a value: one type byte, then its content, all integers little-endian:
//   0 null, 1 true, 2 false,
//   3 int32 (4 bytes), 4 int64 (8 bytes), 6 double (8 bytes, IEEE 754),
//   7 UTF-8 string (size, bytes), 8 byte list (size, bytes),
//   12 list (size, that many values), 13 map (size, that many key/value pairs).
// A size below 254 is one byte; 254 is followed by a uint16, 255 by a uint32.
// Doubles are written without alignment padding: values are always copied out of the buffer, so
// nothing gains from aligned reads, and fewer rules mean fewer ways to be malformed.
//
// Method call: the method name (a string value) followed by the argument value.
// Reply envelope: 0 then the result value; or 1 then code (string), message (string or null),
// details (any value). An empty reply means the receiver does not implement the method.
//
// Decoding is strict: truncated data, unknown type bytes, sizes beyond the buffer, invalid UTF-8,
// repeated map keys, nesting deeper than maxDepth and trailing bytes are errors.

#include "engine/encodable_value.h"
#include "engine/method_call.h"
#include "engine/method_result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace pictarra::engine {

// Either a decoded T or the reason the bytes were rejected.
template<class T> class Decoded
{
public:
    static Decoded ok(T &&value)
    {
        Decoded d;
        d.result.emplace(std::move(value));
        return d;
    }
    static Decoded fail(std::string reason)
    {
        Decoded d;
        d.reason = std::move(reason);
        return d;
    }

    bool ok() const { return result.has_value(); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return *result; }
    T &&value() && { return std::move(*result); }
    const std::string &error() const & { return reason; }

private:
    Decoded() = default;

    std::optional<T> result;
    std::string reason;
};

class StandardMessageCodec
{
public:
    // Containers nested deeper than this are rejected when decoding.
    static constexpr int maxDepth = 64;

    static ByteList encode(const EncodableValue &value);
    static Decoded<EncodableValue> decode(std::span<const uint8_t> bytes);

    static ByteList encodeMethodCall(const std::string &method, const EncodableValue &arguments);
    static ByteList encodeMethodCall(const MethodCall &call)
    {
        return encodeMethodCall(call.method, call.arguments);
    }
    static Decoded<MethodCall> decodeMethodCall(std::span<const uint8_t> bytes);

    static ByteList encodeSuccessEnvelope(const EncodableValue &result);
    static ByteList encodeErrorEnvelope(const std::string &code,
                                        const std::optional<std::string> &message,
                                        const EncodableValue &details);
    // Success and error envelopes, or the empty reply for NotImplemented.
    static ByteList encodeResult(const MethodResult &result);
    static Decoded<MethodResult> decodeResult(std::span<const uint8_t> bytes);
};

} // namespace pictarra::engine
