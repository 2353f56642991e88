/*
 * Turns an OrderedJson tree into JSON text. serialize starts one empty buffer and writeTo appends
 * to it, calling itself for each array item and object value, so the text comes out depth first
 * without joining partial results. Object entries keep their vector order, and a repeated key is
 * written as often as it occurs.
 */
#include "app/models/ordered_json.h"

namespace pictarra::app {

namespace {

void writeString(QByteArray &out, const QString &text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        // Where char is signed, the bytes of a non-ASCII character are negative and would pass the
        // `< 0x20` test below; as unsigned they are 0x80 or more and are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

QByteArray OrderedJson::serialize() const
{
    QByteArray out;
    writeTo(out);
    return out;
}

void OrderedJson::writeTo(QByteArray &out) const
{
    struct Writer
    {
        QByteArray &out;
        void operator()(std::monostate) const { out += "null"; }
        void operator()(bool value) const { out += value ? "true" : "false"; }
        void operator()(std::int64_t value) const { out += QByteArray::number(qint64(value)); }
        void operator()(const QString &value) const { writeString(out, value); }
        void operator()(const Array &values) const
        {
            out += '[';
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i > 0)
                    out += ',';
                values[i].writeTo(out);
            }
            out += ']';
        }
        void operator()(const Object &entries) const
        {
            out += '{';
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i > 0)
                    out += ',';
                writeString(out, entries[i].first);
                out += ':';
                entries[i].second.writeTo(out);
            }
            out += '}';
        }
    };
    // Picks the overload for the type held; a new alternative in m_value needs its own operator()
    // in Writer.
    std::visit(Writer { out }, m_value);
}

} // namespace pictarra::app
