/*
 * Converts stored shortcuts between JSON and key-plus-modifier bindings, and compares and hashes
 * them. Names become modifier kinds through modifierFromName and return through modifierName,
 * while the list keeps its order and repetitions. Equality and the hash both go through
 * modifierMask, which ignores these, so bindings can serve as keys in unordered containers.
 */
#include "app/models/hotkey_binding.h"

#include "app/models/hotkey_preset.h"
#include "app/models/json_fields.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <limits>

namespace pictarra::app {

using plugins::HotKeyModifier;

QString modifierName(HotKeyModifier modifier)
{
    switch (modifier) {
    case HotKeyModifier::alt:
        return QStringLiteral("alt");
    case HotKeyModifier::capsLock:
        return QStringLiteral("capsLock");
    case HotKeyModifier::control:
        return QStringLiteral("control");
    case HotKeyModifier::fn:
        return QStringLiteral("fn");
    case HotKeyModifier::meta:
        return QStringLiteral("meta");
    case HotKeyModifier::shift:
        return QStringLiteral("shift");
    }
    return QStringLiteral("control");
}

HotKeyBinding::HotKeyBinding(plugins::PhysicalKey key, std::vector<HotKeyModifier> modifiers)
    : m_key(key)
    , m_modifiers(std::move(modifiers))
{ }

std::optional<HotKeyBinding> HotKeyBinding::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto usage = json::integerValue(object.value(QLatin1StringView("usage")));
    // Checked before the cast below, which would wrap: 4294967296 would turn into usage 0.
    if (!usage || *usage < 0 || *usage > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;

    std::vector<HotKeyModifier> modifiers;
    const QJsonValue names = object.value(QLatin1StringView("modifiers"));
    // An absent or null list is a shortcut without modifiers; a present one must be well formed,
    // or the whole read throws instead of returning none.
    if (!json::isAbsent(names)) {
        if (!names.isArray())
            throw JsonTypeError("\"modifiers\" of a shortcut is not a list");
        for (const QJsonValue &name : names.toArray()) {
            if (!name.isString())
                throw JsonTypeError("\"modifiers\" of a shortcut holds a value that is not text");
            modifiers.push_back(modifierFromName(name.toString()));
        }
    }
    return HotKeyBinding(plugins::PhysicalKey { std::uint32_t(*usage) }, std::move(modifiers));
}

OrderedJson HotKeyBinding::toJson() const
{
    OrderedJson::Array names;
    names.reserve(m_modifiers.size());
    for (HotKeyModifier modifier : m_modifiers)
        names.emplace_back(modifierName(modifier));
    return OrderedJson::Object {
        { QStringLiteral("usage"), std::int64_t(m_key.usage) },
        { QStringLiteral("modifiers"), std::move(names) },
    };
}

QString HotKeyBinding::label() const
{
    return formatHotKey(m_key, m_modifiers);
}

// Repeated kinds set the same bit again, so [control, shift, control] and [shift, control] give
// the same mask. The shift needs enumerator values below the bit width of unsigned.
unsigned HotKeyBinding::modifierMask() const
{
    unsigned mask = 0;
    for (HotKeyModifier modifier : m_modifiers)
        mask |= 1u << unsigned(modifier);
    return mask;
}

bool operator==(const HotKeyBinding &a, const HotKeyBinding &b)
{
    return a.m_key == b.m_key && a.modifierMask() == b.modifierMask();
}

} // namespace pictarra::app

// Built from the same two inputs as operator==, as equal bindings must hash alike; hashing the
// modifier list directly would separate bindings that differ only in order.
std::size_t std::hash<pictarra::app::HotKeyBinding>::operator()(
    const pictarra::app::HotKeyBinding &binding) const noexcept
{
    const std::size_t key = std::hash<std::uint32_t>()(binding.key().usage);
    const std::size_t modifiers = std::hash<unsigned>()(binding.modifierMask());
    return key ^ (modifiers + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2));
}
