#pragma once

#include "app/models/app_settings.h"
#include "plugins/hotkey/hotkey.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

namespace pictarra::app {

// A capture shortcut offered by name in the settings.
class HotKeyPreset
{
public:
    HotKeyPreset(QString id, plugins::PhysicalKey key,
                 std::vector<plugins::HotKeyModifier> modifiers);

    // ctrl_shift_s, ctrl_shift_a, ctrl_alt_s, f9, f10 in that order.
    static std::span<const HotKeyPreset> all();
    // The preset with that id; the first one (ctrl_shift_s) when none has it.
    static const HotKeyPreset &byId(const QString &id);

    const QString &id() const { return m_id; }
    plugins::PhysicalKey key() const { return m_key; }
    const std::vector<plugins::HotKeyModifier> &modifiers() const { return m_modifiers; }

    QString label() const;
    // A system-wide shortcut with a fresh random identifier on every call.
    plugins::HotKey toHotKey() const;

private:
    QString m_id;
    plugins::PhysicalKey m_key;
    std::vector<plugins::HotKeyModifier> m_modifiers;
};

// The recorded custom key: by usage code when one is stored, else through the legacy logical
// key id; none when neither names a key.
std::optional<plugins::PhysicalKey> customKey(const AppSettings &settings);
bool hasCustomHotKey(const AppSettings &settings);

// The kind stored under `name`; a name no kind has gives control.
plugins::HotKeyModifier modifierFromName(const QString &name);

// The capture shortcut to register, or none for "none". A preset id no preset has, and "custom"
// without a recorded key, give Ctrl + Shift + S.
std::optional<plugins::HotKey> resolveHotKey(const AppSettings &settings);
// What every screen shows for the capture shortcut.
QString resolveHotKeyLabel(const AppSettings &settings);
// The recorded custom key with its modifiers, or none when no custom key is stored.
std::optional<QString> recordedHotKeyLabel(const AppSettings &settings);

// "Ctrl + Shift + S": modifiers in fixed order, then the key.
QString formatHotKey(plugins::PhysicalKey key,
                     const std::vector<plugins::HotKeyModifier> &modifiers);
// "Ctrl", "Alt", "Shift", "Win" in that order, each once, joined with " + "; caps lock and fn
// never show. Empty when nothing shows.
QString formatModifiers(const std::vector<plugins::HotKeyModifier> &modifiers);
// The display name of one key; "Key" when it has none.
QString keyLabel(plugins::PhysicalKey key);

} // namespace pictarra::app
