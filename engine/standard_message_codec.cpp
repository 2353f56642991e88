/*
 * Turns EncodableValue trees into bytes and back. Writer appends to a byte list owned by its
 * caller and recurses through value() for containers; Reader mirrors it over a span with a single
 * position, reporting trouble through bool returns and keeping the first reason. The public
 * functions at the end create one Writer or Reader per message and drive it in the order of the
 * layout, so each encoder and its decoder must change together. The decoders call finish() after
 * the last value, then hand on either the result or the reason as a Decoded.
 */
#include "engine/standard_message_codec.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace pictarra::engine {

namespace {

// These numbers are the wire format, used by Writer and Reader alike: renumbering one breaks the
// exchange with a peer that keeps the old number. The values in between, such as 5 or 9, are
// rejected by Reader as unknown.
enum TypeByte : uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    Bytes = 8,
    List = 12,
    Map = 13,
};

enum EnvelopeByte : uint8_t { SuccessEnvelope = 0, ErrorEnvelope = 1 };

class Writer
{
public:
    explicit Writer(ByteList &out)
        : out(out)
    { }

    void byte(uint8_t b) { out.push_back(b); }

    // Shifts the lowest byte out first, so the output does not depend on the machine's own byte
    // order: a uint16_t 0x1234 is written as 34 12. The callers convert signed integers and
    // doubles to the unsigned type of the same width beforehand.
    template<class U> void littleEndian(U value)
    {
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }

    // Picks the shortest form that holds n: 253 is the single byte fd, 254 becomes fe fe 00, and
    // 65536 becomes ff 00 00 01 00. The bytes 254 and 255 cannot stand for themselves because they
    // announce the wider forms.
    void size(std::size_t n)
    {
        if (n < 254) {
            byte(static_cast<uint8_t>(n));
        } else if (n <= 0xffff) {
            byte(254);
            littleEndian(static_cast<uint16_t>(n));
        } else if (n <= 0xffffffffu) {
            byte(255);
            littleEndian(static_cast<uint32_t>(n));
        } else {
            // The widest form has 32 bits; cutting n down to fit would write a size that disagrees
            // with the content after it.
            throw std::length_error("channel value larger than 4 GiB");
        }
    }

    void raw(const void *data, std::size_t n)
    {
        // A large block is mostly followed by a few small fields (a map's later entries): room
        // for them now spares copying the block again when they no longer fit.
        constexpr std::size_t kLargeBlock = 64 * 1024;
        constexpr std::size_t kTailRoom = 4 * 1024;
        // Reserves only when the block does not fit into the free capacity. With 100 bytes written
        // and a block of 1,000,000, the request is for 1,004,196 bytes; smaller blocks rely on the
        // growth that insert does itself.
        if (n >= kLargeBlock && out.capacity() - out.size() < n) {
            out.reserve(out.size() + n + kTailRoom);
        }
        const auto *p = static_cast<const uint8_t *>(data);
        out.insert(out.end(), p, p + n);
    }

    void value(const EncodableValue &v)
    {
        // The visit selects the write() overload for the alternative held, and the container
        // overloads come back here for their elements. No depth is checked while writing; maxDepth
        // is enforced by Reader.
        std::visit([this](const auto &x) { write(x); }, v.variant());
    }

private:
    void write(std::monostate) { byte(Null); }
    void write(bool b) { byte(b ? True : False); }
    void write(int32_t i)
    {
        byte(Int32);
        littleEndian(static_cast<uint32_t>(i));
    }
    void write(int64_t i)
    {
        byte(Int64);
        littleEndian(static_cast<uint64_t>(i));
    }
    void write(double d)
    {
        byte(Float64);
        // Copies the bit pattern instead of converting the number, so fractions and negative zero
        // survive unchanged.
        littleEndian(std::bit_cast<uint64_t>(d));
    }
    void write(const std::string &s)
    {
        byte(String);
        // Counts bytes, not characters: "é" in UTF-8 has size 2. The text is written as it stands;
        // the UTF-8 check is on the reading side.
        size(s.size());
        raw(s.data(), s.size());
    }
    void write(const ByteList &b)
    {
        byte(Bytes);
        size(b.size());
        raw(b.data(), b.size());
    }
    void write(const EncodableList &list)
    {
        byte(List);
        size(list.size());
        for (const auto &item : list) {
            value(item);
        }
    }
    void write(const EncodableMap &map)
    {
        byte(Map);
        size(map.size());
        // Key and value follow each other without a separator, in the map's iteration order;
        // Reader relies on that pairing.
        for (const auto &[key, item] : map) {
            value(key);
            value(item);
        }
    }

    // Belongs to the caller and must outlive the Writer.
    ByteList &out;
};

// Accepts exactly the encodings of U+0000..U+10FFFF without surrogates or overlong forms.
bool isValidUtf8(std::span<const uint8_t> s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const uint8_t lead = s[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        uint8_t low = 0x80, high = 0xbf; // allowed range of the second byte
        // Bytes 80 to bf cannot start a character, and c0 and c1 could only start overlong forms,
        // so they all end in the last branch, as does everything above f4.
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            // After e0, a second byte below a0 would encode something under U+0800, which fits in
            // two bytes. After ed, a second byte of a0 or more would land in the surrogates, which
            // start at U+D800.
            if (lead == 0xe0) {
                low = 0xa0;
            } else if (lead == 0xed) {
                high = 0x9f;
            }
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            // After f0, the second byte must be at least 90 to reach U+10000; after f4, it may not
            // exceed 8f, because f4 8f bf bf is U+10FFFF.
            if (lead == 0xf0) {
                low = 0x90;
            } else if (lead == 0xf4) {
                high = 0x8f;
            }
        } else {
            return false;
        }
        // Must come before the second byte is read, since a string may end in the middle of a
        // character. The subtraction cannot wrap because i is below the size here.
        if (s.size() - i < length) {
            return false;
        }
        if (s[i + 1] < low || s[i + 1] > high) {
            return false;
        }
        // The second byte has passed its narrower range already; the third and fourth only need
        // the top bits 10.
        for (std::size_t k = 2; k < length; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Reads one message from front to back. The span is not owned, so the bytes must outlive the
// Reader. Reading methods return false on failure, and their callers pass that up at once instead
// of reading on.
class Reader
{
public:
    // Items reserved up front for one list; more are added as they are read.
    static constexpr std::size_t maxReservedItems = 1024;

    explicit Reader(std::span<const uint8_t> data)
        : data(data)
    { }

    std::size_t remaining() const { return data.size() - pos; }
    bool atEnd() const { return pos == data.size(); }
    const std::string &error() const { return failure; }
    bool failed() const { return !failure.empty(); }

    // Returns false so that a check can end in "return fail(...)". Only the first reason is kept,
    // with the position at that moment; the added offset also means `failure` is never empty after
    // a failure, which failed() depends on.
    bool fail(std::string reason)
    {
        if (failure.empty()) {
            failure = std::move(reason) + " at byte " + std::to_string(pos);
        }
        return false;
    }

    bool byte(uint8_t &out)
    {
        if (remaining() < 1) {
            return fail("truncated data");
        }
        out = data[pos++];
        return true;
    }

    template<class U> bool littleEndian(U &out)
    {
        if (remaining() < sizeof(U)) {
            return fail("truncated data");
        }
        U v = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            // The inner cast widens the byte to U before the shift: left as an int, it could not
            // be shifted by 32 or more, as the upper half of a uint64_t needs.
            v |= static_cast<U>(static_cast<U>(data[pos + i]) << (8 * i));
        }
        pos += sizeof(U);
        out = v;
        return true;
    }

    // The reverse of Writer::size. It does not insist on the shortest form: fe 05 00 is read as 5,
    // just like 05.
    bool size(std::size_t &out)
    {
        uint8_t first = 0;
        if (!byte(first)) {
            return false;
        }
        if (first < 254) {
            out = first;
        } else if (first == 254) {
            uint16_t n = 0;
            if (!littleEndian(n)) {
                return false;
            }
            out = n;
        } else {
            uint32_t n = 0;
            if (!littleEndian(n)) {
                return false;
            }
            out = n;
        }
        return true;
    }

    // A size followed by that many raw bytes, checked against the buffer before anything is copied.
    bool sizedBytes(std::span<const uint8_t> &out)
    {
        std::size_t n = 0;
        if (!size(n)) {
            return false;
        }
        // Comparing with what remains avoids a sum such as pos + n that could overflow, and
        // subspan does not check its range itself.
        if (n > remaining()) {
            return fail("length " + std::to_string(n) + " exceeds the data");
        }
        out = data.subspan(pos, n);
        pos += n;
        return true;
    }

    // Reads one value of any type, beginning with its type byte. `depth` is the number of
    // containers around the value, 0 at the top; only list() and map() look at it. `out` is
    // assigned only once the whole value has been read.
    bool value(EncodableValue &out, int depth)
    {
        uint8_t type = 0;
        if (!byte(type)) {
            return false;
        }
        switch (type) {
        case Null:
            out = EncodableValue();
            return true;
        case True:
            out = EncodableValue(true);
            return true;
        case False:
            out = EncodableValue(false);
            return true;
        case Int32: {
            uint32_t v = 0;
            if (!littleEndian(v)) {
                return false;
            }
            // The cast brings negative numbers back: the bytes ff ff ff ff become -1.
            out = EncodableValue(static_cast<int32_t>(v));
            return true;
        }
        case Int64: {
            uint64_t v = 0;
            if (!littleEndian(v)) {
                return false;
            }
            out = EncodableValue(static_cast<int64_t>(v));
            return true;
        }
        case Float64: {
            uint64_t v = 0;
            if (!littleEndian(v)) {
                return false;
            }
            out = EncodableValue(std::bit_cast<double>(v));
            return true;
        }
        case String: {
            std::span<const uint8_t> bytes;
            if (!sizedBytes(bytes)) {
                return false;
            }
            // sizedBytes() has already moved past the string, so the offset in this error is the
            // string's end, not the faulty byte.
            if (!isValidUtf8(bytes)) {
                return fail("string is not valid UTF-8");
            }
            out = EncodableValue(std::string(bytes.begin(), bytes.end()));
            return true;
        }
        case Bytes: {
            std::span<const uint8_t> bytes;
            if (!sizedBytes(bytes)) {
                return false;
            }
            out = EncodableValue(ByteList(bytes.begin(), bytes.end()));
            return true;
        }
        case List:
            return list(out, depth);
        case Map:
            return map(out, depth);
        default:
            return fail("unknown type byte " + std::to_string(type));
        }
    }

private:
    // Bounds the recursion, and with it the call stack. The outermost container arrives with depth
    // 0, so 64 nested containers pass and the 65th is refused.
    bool enter(int depth)
    {
        if (depth >= StandardMessageCodec::maxDepth) {
            return fail("nesting deeper than " + std::to_string(StandardMessageCodec::maxDepth));
        }
        return true;
    }

    bool list(EncodableValue &out, int depth)
    {
        std::size_t count = 0;
        if (!enter(depth) || !size(count)) {
            return false;
        }
        // Every element takes at least one byte, so a larger count cannot be honest.
        if (count > remaining()) {
            return fail("list length " + std::to_string(count) + " exceeds the data");
        }
        EncodableList items;
        // A count is only a claim, and lists nested in the same bytes all claim them: reserve a
        // bounded start and let the list grow with the items that really arrive, so memory
        // follows the message's size however deep the claims are nested.
        items.reserve(std::min({ count, remaining(), maxReservedItems }));
        for (std::size_t i = 0; i < count; ++i) {
            // The slot is added first and filled in place. The reference stays valid during the
            // call because a nested list grows its own `items`, not this one.
            items.emplace_back();
            if (!value(items.back(), depth + 1)) {
                return false;
            }
        }
        out = EncodableValue(std::move(items));
        return true;
    }

    bool map(EncodableValue &out, int depth)
    {
        std::size_t count = 0;
        if (!enter(depth) || !size(count)) {
            return false;
        }
        // A pair takes at least two bytes, one type byte each for key and value: with 9 bytes
        // left, at most 4 pairs can follow. Halving the remainder avoids doubling a count that
        // might overflow.
        if (count > remaining() / 2) {
            return fail("map length " + std::to_string(count) + " exceeds the data");
        }
        EncodableMap entries;
        for (std::size_t i = 0; i < count; ++i) {
            EncodableValue key;
            EncodableValue item;
            if (!value(key, depth + 1) || !value(item, depth + 1)) {
                return false;
            }
            // emplace keeps the existing entry and reports false when an equal key is present, so
            // a repetition becomes an error instead of silently dropping a value.
            if (!entries.emplace(std::move(key), std::move(item)).second) {
                return fail("repeated map key");
            }
        }
        out = EncodableValue(std::move(entries));
        return true;
    }

    std::span<const uint8_t> data;
    std::size_t pos = 0;
    std::string failure;
};

// Call it only after the last expected value; leftover bytes then become a failure with a reason,
// so reader.error() has text for the caller.
bool finish(Reader &reader)
{
    return reader.atEnd() || reader.fail("trailing bytes");
}

} // namespace

ByteList StandardMessageCodec::encode(const EncodableValue &value)
{
    ByteList out;
    Writer(out).value(value);
    return out;
}

Decoded<EncodableValue> StandardMessageCodec::decode(std::span<const uint8_t> bytes)
{
    Reader reader(bytes);
    EncodableValue value;
    if (!reader.value(value, 0) || !finish(reader)) {
        return Decoded<EncodableValue>::fail(reader.error());
    }
    return Decoded<EncodableValue>::ok(std::move(value));
}

ByteList StandardMessageCodec::encodeMethodCall(const std::string &method,
                                                const EncodableValue &arguments)
{
    ByteList out;
    Writer writer(out);
    // The two values stand next to each other with no count or envelope byte: method "ab" with
    // null arguments gives 07 02 61 62 00.
    writer.value(EncodableValue(method));
    writer.value(arguments);
    return out;
}

Decoded<MethodCall> StandardMessageCodec::decodeMethodCall(std::span<const uint8_t> bytes)
{
    Reader reader(bytes);
    EncodableValue name;
    MethodCall call;
    if (!reader.value(name, 0)) {
        return Decoded<MethodCall>::fail(reader.error());
    }
    // The reader accepts a value of any type here, so the type is checked separately. The reader
    // itself has not failed and has no error text, hence the reason of its own.
    if (!name.is<std::string>()) {
        return Decoded<MethodCall>::fail("method name is not a string");
    }
    if (!reader.value(call.arguments, 0) || !finish(reader)) {
        return Decoded<MethodCall>::fail(reader.error());
    }
    call.method = std::move(name.get<std::string>());
    return Decoded<MethodCall>::ok(std::move(call));
}

ByteList StandardMessageCodec::encodeSuccessEnvelope(const EncodableValue &result)
{
    ByteList out;
    Writer writer(out);
    writer.byte(SuccessEnvelope);
    writer.value(result);
    return out;
}

ByteList StandardMessageCodec::encodeErrorEnvelope(const std::string &code,
                                                   const std::optional<std::string> &message,
                                                   const EncodableValue &details)
{
    ByteList out;
    Writer writer(out);
    writer.byte(ErrorEnvelope);
    writer.value(EncodableValue(code));
    // Null marks a missing message, which keeps it distinct from an empty one: 00 against 07 00.
    writer.value(message ? EncodableValue(*message) : EncodableValue());
    writer.value(details);
    return out;
}

ByteList StandardMessageCodec::encodeResult(const MethodResult &result)
{
    switch (result.kind) {
    case MethodResult::Kind::Success:
        return encodeSuccessEnvelope(result.value);
    case MethodResult::Kind::Error:
        return encodeErrorEnvelope(result.errorCode, result.errorMessage, result.errorDetails);
    case MethodResult::Kind::NotImplemented:
        break;
    }
    // Both envelopes begin with their kind byte and so are never empty, which leaves zero bytes
    // free to mean NotImplemented.
    return {};
}

Decoded<MethodResult> StandardMessageCodec::decodeResult(std::span<const uint8_t> bytes)
{
    if (bytes.empty()) {
        return Decoded<MethodResult>::ok(MethodResult::notImplemented());
    }
    Reader reader(bytes);
    uint8_t kind = 0;
    // Cannot fail, because empty input was answered above; that is why the return value is not
    // looked at.
    reader.byte(kind);
    if (kind == SuccessEnvelope) {
        EncodableValue value;
        if (!reader.value(value, 0) || !finish(reader)) {
            return Decoded<MethodResult>::fail(reader.error());
        }
        return Decoded<MethodResult>::ok(MethodResult::success(std::move(value)));
    }
    if (kind != ErrorEnvelope) {
        return Decoded<MethodResult>::fail("unknown reply envelope " + std::to_string(kind));
    }
    EncodableValue code;
    EncodableValue message;
    EncodableValue details;
    // The operands run left to right, so the fields are read in the order encodeErrorEnvelope()
    // writes them, and the first failure skips the rest. For example, 01 07 01 78 00 00 is code
    // "x", no message and null details.
    if (!reader.value(code, 0) || !reader.value(message, 0) || !reader.value(details, 0) ||
        !finish(reader)) {
        return Decoded<MethodResult>::fail(reader.error());
    }
    if (!code.is<std::string>()) {
        return Decoded<MethodResult>::fail("error code is not a string");
    }
    if (!message.isNull() && !message.is<std::string>()) {
        return Decoded<MethodResult>::fail("error message is neither a string nor null");
    }
    // Stays empty when the message was null, so a missing message comes back as missing.
    std::optional<std::string> text;
    if (const auto *s = message.getIf<std::string>()) {
        text = *s;
    }
    return Decoded<MethodResult>::ok(MethodResult::error(std::move(code.get<std::string>()),
                                                         std::move(text), std::move(details)));
}

} // namespace pictarra::engine
