#pragma once

#include "app/models/ordered_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace pictarra::app {

// A value of the wrong JSON type in the settings file. Reading gives up on the whole file.
class JsonTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// Missing and null mean the same for every setting: take the default.
inline bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The whole number a JSON number holds, or none for anything else (texts, fractions, numbers
// beyond 64 bits). Integers keep their full 64-bit precision.
std::optional<std::int64_t> integerValue(const QJsonValue &value);

} // namespace json

// How one field type is read from and written to the file. `read` gets the whole object so that
// a field can look at more than its own key; it throws JsonTypeError on a wrongly typed value.
template<typename T> struct JsonField;

template<> struct JsonField<bool>
{
    static bool read(const QJsonObject &object, QLatin1StringView key, bool fallback);
    static OrderedJson write(bool value) { return value; }
};

template<> struct JsonField<int>
{
    static int read(const QJsonObject &object, QLatin1StringView key, int fallback);
    static OrderedJson write(int value) { return value; }
};

template<> struct JsonField<QString>
{
    static QString read(const QJsonObject &object, QLatin1StringView key, const QString &fallback);
    static OrderedJson write(const QString &value) { return value; }
};

template<> struct JsonField<std::optional<QString>>
{
    static std::optional<QString> read(const QJsonObject &object, QLatin1StringView key,
                                       const std::optional<QString> &fallback);
    static OrderedJson write(const std::optional<QString> &value)
    {
        return value ? OrderedJson(*value) : OrderedJson();
    }
};

template<> struct JsonField<std::optional<std::int64_t>>
{
    static std::optional<std::int64_t> read(const QJsonObject &object, QLatin1StringView key,
                                            const std::optional<std::int64_t> &fallback);
    static OrderedJson write(const std::optional<std::int64_t> &value)
    {
        return value ? OrderedJson(*value) : OrderedJson();
    }
};

// One row of a settings table: the JSON key and the member of the plain field struct it fills.
// The rows' order is the order of the keys in the file.
template<typename Fields, typename... Types> struct FieldRule
{
    const char *key;
    std::variant<Types Fields::*...> member;
};

template<typename Fields, typename Rule, std::size_t N>
void readFields(const QJsonObject &object, Fields &fields, const Rule (&rules)[N])
{
    for (const Rule &rule : rules) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(fields.*member)>;
                fields.*member =
                    JsonField<T>::read(object, QLatin1StringView(rule.key), fields.*member);
            },
            rule.member);
    }
}

template<typename Fields, typename Rule, std::size_t N>
OrderedJson writeFields(const Fields &fields, const Rule (&rules)[N])
{
    OrderedJson::Object object;
    object.reserve(N);
    for (const Rule &rule : rules) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(fields.*member)>;
                object.emplace_back(QString::fromLatin1(rule.key),
                                    JsonField<T>::write(fields.*member));
            },
            rule.member);
    }
    return object;
}

} // namespace pictarra::app
