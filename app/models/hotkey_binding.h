#pragma once

#include "app/models/ordered_json.h"
#include "plugins/hotkey/hotkey.h"

#include <QJsonValue>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace pictarra::app {

// The name a modifier kind is stored under ("alt", "capsLock", "control", "fn", "meta", "shift").
QString modifierName(plugins::HotKeyModifier modifier);

// A stored shortcut: a physical key and modifier kinds. Two bindings are equal when their keys
// match and their modifiers form the same set; order and repetitions are kept for the file only.
class HotKeyBinding
{
public:
    HotKeyBinding(plugins::PhysicalKey key, std::vector<plugins::HotKeyModifier> modifiers);

    plugins::PhysicalKey key() const { return m_key; }
    const std::vector<plugins::HotKeyModifier> &modifiers() const { return m_modifiers; }

    // None unless `value` is an object whose "usage" is an integer that fits a usage code; a
    // code no key has is kept as it is. Throws JsonTypeError when "modifiers" is given but is
    // not a list of texts. Modifier names no kind has read as control.
    static std::optional<HotKeyBinding> fromJson(const QJsonValue &value);
    // {"usage": code, "modifiers": [names in the binding's own order]}
    OrderedJson toJson() const;

    // Display text, e.g. "Ctrl + Alt + R".
    QString label() const;

    friend bool operator==(const HotKeyBinding &a, const HotKeyBinding &b);

    // Set of modifier kinds as a bit mask (bit = enumerator value); the basis of equality.
    unsigned modifierMask() const;

private:
    plugins::PhysicalKey m_key;
    std::vector<plugins::HotKeyModifier> m_modifiers;
};

} // namespace pictarra::app

template<> struct std::hash<pictarra::app::HotKeyBinding>
{
    std::size_t operator()(const pictarra::app::HotKeyBinding &binding) const noexcept;
};
