/*
 * Reads single settings values out of a JSON object and checks their type. The readers share one
 * pattern: an absent or null key returns the caller's fallback, a wrong type ends in wrongType,
 * which throws, and otherwise the converted value is returned. Integers of both widths pass
 * through json::integerValue, which reports failure as none and leaves the throwing to its
 * callers.
 */
#include "app/models/json_fields.h"

#include <cmath>
#include <limits>

namespace pictarra::app {

namespace {

// The readers rely on this not returning when they use the value right after the check. For the
// key "displayName" and "a text" the message reads: "displayName" is not a text.
[[noreturn]] void wrongType(QLatin1StringView key, const char *expected)
{
    throw JsonTypeError(
        QStringLiteral("\"%1\" is not %2").arg(key, QLatin1StringView(expected)).toStdString());
}

} // namespace

std::optional<std::int64_t> json::integerValue(const QJsonValue &value)
{
    // isDouble is true for every JSON number, so 3.0 gives 3, while 3.5 fails the trunc test
    // below.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 is the first double past the int64 range.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= 0x1p63 ||
        number < -0x1p63)
        return std::nullopt;
    // The parser keeps integers as integers; toInteger gives them back without rounding
    // through double.
    return value.toInteger();
}

bool JsonField<bool>::read(const QJsonObject &object, QLatin1StringView key, bool fallback)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return fallback;
    if (!value.isBool())
        wrongType(key, "a bool");
    return value.toBool();
}

int JsonField<int>::read(const QJsonObject &object, QLatin1StringView key, int fallback)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return fallback;
    const auto number = json::integerValue(value);
    // Rejects instead of truncating: 3000000000 fits 64 bits but not a 32-bit int, and throws.
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max())
        wrongType(key, "an integer");
    return int(*number);
}

QString JsonField<QString>::read(const QJsonObject &object, QLatin1StringView key,
                                 const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return fallback;
    if (!value.isString())
        wrongType(key, "a text");
    return value.toString();
}

std::optional<QString>
JsonField<std::optional<QString>>::read(const QJsonObject &object, QLatin1StringView key,
                                        const std::optional<QString> &fallback)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return fallback;
    if (!value.isString())
        wrongType(key, "a text");
    // An empty text is still a value here, distinct from none.
    return value.toString();
}

std::optional<std::int64_t>
JsonField<std::optional<std::int64_t>>::read(const QJsonObject &object, QLatin1StringView key,
                                             const std::optional<std::int64_t> &fallback)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return fallback;
    const auto number = json::integerValue(value);
    // Checks wholeness and the 64-bit range alone; narrower limits are left to the setting's user,
    // as customKey does for usage codes.
    if (!number)
        wrongType(key, "an integer");
    return number;
}

} // namespace pictarra::app
