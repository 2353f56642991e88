#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace pictarra::app {

// A JSON value for writing files whose objects must keep their keys in the order given
// (QJsonObject sorts them). Only what the settings file needs: no floating-point numbers.
class OrderedJson
{
public:
    using Array = std::vector<OrderedJson>;
    using Object = std::vector<std::pair<QString, OrderedJson>>;

    OrderedJson() = default; // null
    OrderedJson(std::nullptr_t) { }
    OrderedJson(bool value)
        : m_value(value)
    { }
    OrderedJson(int value)
        : m_value(std::int64_t(value))
    { }
    OrderedJson(std::int64_t value)
        : m_value(value)
    { }
    OrderedJson(const QString &value)
        : m_value(value)
    { }
    OrderedJson(const char *) = delete; // say QStringLiteral; avoids a silent bool conversion
    OrderedJson(Array value)
        : m_value(std::move(value))
    { }
    OrderedJson(Object value)
        : m_value(std::move(value))
    { }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }

    // Compact UTF-8 text: no spaces, no line breaks, no trailing newline.
    QByteArray serialize() const;

private:
    void writeTo(QByteArray &out) const;

    std::variant<std::monostate, bool, std::int64_t, QString, Array, Object> m_value;
};

} // namespace pictarra::app
