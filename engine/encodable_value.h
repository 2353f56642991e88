#pragma once

// The values that can cross a channel. Standard library only: the codec fuzzer builds this header
// and the codec without Qt.

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace pictarra::engine {

class EncodableValue;

namespace detail {

template<class T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Maps a double's bits onto an integer whose order is the IEEE 754 total order.
inline int64_t doubleKey(double value)
{
    const auto bits = std::bit_cast<int64_t>(value);
    return bits < 0 ? bits ^ std::numeric_limits<int64_t>::max() : bits;
}

template<class Range, class Compare>
int compareRanges(const Range &a, const Range &b, Compare element)
{
    auto left = a.begin();
    auto right = b.begin();
    for (; left != a.end() && right != b.end(); ++left, ++right) {
        if (const int result = element(*left, *right); result != 0) {
            return result;
        }
    }
    if (left == a.end()) {
        return right == b.end() ? 0 : -1;
    }
    return 1;
}

} // namespace detail

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;
using ByteList = std::vector<uint8_t>;

using EncodableVariant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                                      ByteList, EncodableList, EncodableMap>;

// A null, bool, 32/64-bit integer, double, UTF-8 string, byte list, list or map.
//
// Values are ordered totally so that any value can be a map key: first by kind (the order of the
// alternatives above), then by content. Doubles compare by their IEEE total order, which keeps NaN
// usable as a key and makes -0.0 and 0.0 two different keys; equality follows the same order.
class EncodableValue
{
public:
    EncodableValue() = default;
    EncodableValue(const char *text)
        : v(std::string(text))
    { }
    template<class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, EncodableValue> &&
             std::is_constructible_v<EncodableVariant, T &&>) EncodableValue(T &&value)
        : v(std::forward<T>(value))
    { }

    // An integer as the codec sends application integers: int32 when it fits, int64 otherwise.
    static EncodableValue integer(int64_t value)
    {
        if (value >= std::numeric_limits<int32_t>::min() &&
            value <= std::numeric_limits<int32_t>::max()) {
            return EncodableValue(static_cast<int32_t>(value));
        }
        return EncodableValue(value);
    }

    const EncodableVariant &variant() const { return v; }
    EncodableVariant &variant() { return v; }
    std::size_t index() const { return v.index(); }

    bool isNull() const { return std::holds_alternative<std::monostate>(v); }

    template<class T> bool is() const { return std::holds_alternative<T>(v); }

    template<class T> const T *getIf() const { return std::get_if<T>(&v); }
    template<class T> T *getIf() { return std::get_if<T>(&v); }

    // The held T; throws std::bad_variant_access for another kind.
    template<class T> const T &get() const { return std::get<T>(v); }
    template<class T> T &get() { return std::get<T>(v); }

    // Either integer width; the sender chooses the width by magnitude, so readers ask for this.
    std::optional<int64_t> asInteger() const
    {
        if (const auto *small = std::get_if<int32_t>(&v)) {
            return *small;
        }
        if (const auto *large = std::get_if<int64_t>(&v)) {
            return *large;
        }
        return std::nullopt;
    }

    friend bool operator==(const EncodableValue &a, const EncodableValue &b)
    {
        return compare(a, b) == 0;
    }
    friend bool operator!=(const EncodableValue &a, const EncodableValue &b) { return !(a == b); }
    friend bool operator<(const EncodableValue &a, const EncodableValue &b)
    {
        return compare(a, b) < 0;
    }

    // Negative, zero or positive as a sorts before, with or after b.
    static int compare(const EncodableValue &a, const EncodableValue &b);

private:
    EncodableVariant v;
};

inline int EncodableValue::compare(const EncodableValue &a, const EncodableValue &b)
{
    if (a.index() != b.index()) {
        return a.index() < b.index() ? -1 : 1;
    }
    return std::visit(
        [&b](const auto &left) -> int {
            using T = std::decay_t<decltype(left)>;
            const auto &right = *std::get_if<T>(&b.v);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<T, double>) {
                return detail::threeWay(detail::doubleKey(left), detail::doubleKey(right));
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                return detail::compareRanges(
                    left, right, [](const auto &x, const auto &y) { return compare(x, y); });
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                return detail::compareRanges(left, right, [](const auto &x, const auto &y) {
                    const int byKey = compare(x.first, y.first);
                    return byKey != 0 ? byKey : compare(x.second, y.second);
                });
            } else {
                return left < right ? -1 : (right < left ? 1 : 0);
            }
        },
        a.v);
}

} // namespace pictarra::engine
