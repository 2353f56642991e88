/*
 * Decides which capture shortcut the settings stand for and how shortcuts and keys are written on
 * screen. resolveHotKey and resolveHotKeyLabel branch on the preset id in the same way and must
 * stay in step, so that the text shown matches the shortcut returned. Custom keys come from
 * customKey and their modifiers from the stored names; presets carry their own. Apart from "None",
 * labels come from formatHotKey, which joins formatModifiers and keyLabel. The key name and preset
 * tables are built on first use and then shared.
 */
#include "app/models/hotkey_preset.h"

#include "plugins/hotkey/key_table.h"

#include <QKeySequence>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <unordered_map>

namespace pictarra::app {

using plugins::HotKeyModifier;
using plugins::PhysicalKey;

namespace {

// Puts a key id on the USB HID keyboard page, the form PhysicalKey::usage takes: 0x16, the S key,
// becomes 0x00070016.
constexpr std::uint32_t usageOf(std::uint16_t id)
{
    return 0x00070000u | id;
}

// Keys whose names read better than what the toolkit would say for them.
const std::unordered_map<std::uint32_t, QString> &fixedKeyNames()
{
    static const std::unordered_map<std::uint32_t, QString> names {
        { usageOf(0x50), QStringLiteral("←") },
        { usageOf(0x4F), QStringLiteral("→") },
        { usageOf(0x52), QStringLiteral("↑") },
        { usageOf(0x51), QStringLiteral("↓") },
        { usageOf(0x2C), QStringLiteral("Space") },
        { usageOf(0x28), QStringLiteral("Enter") },
        { usageOf(0x58), QStringLiteral("Num Enter") },
        { usageOf(0x2A), QStringLiteral("Backspace") },
        { usageOf(0x4C), QStringLiteral("Delete") },
        { usageOf(0x2B), QStringLiteral("Tab") },
        { usageOf(0x29), QStringLiteral("Esc") },
        { usageOf(0x46), QStringLiteral("PrtSc") },
        { usageOf(0x48), QStringLiteral("Pause") },
        { usageOf(0x47), QStringLiteral("ScrLk") },
        { usageOf(0x49), QStringLiteral("Insert") },
        { usageOf(0x4A), QStringLiteral("Home") },
        { usageOf(0x4D), QStringLiteral("End") },
        { usageOf(0x4B), QStringLiteral("PgUp") },
        { usageOf(0x4E), QStringLiteral("PgDn") },
        { usageOf(0x53), QStringLiteral("NumLk") },
    };
    return names;
}

// The toolkit's text for the key's logical key. Where several physical keys share one Qt key
// (left and right modifiers, keypad and main-block digits) the toolkit's text would hide which
// one was meant, so the key table's own name is used instead.
QString toolkitKeyText(const plugins::KeyInfo &info)
{
    if (info.qtKey == 0)
        return QString::fromUtf8(info.name);
    // The count includes `info` itself when it comes from the table, so 1 means the Qt key is
    // unique and 2 or more means it is shared.
    const bool shared =
        std::count_if(plugins::keyTable().begin(), plugins::keyTable().end(),
                      [&](const plugins::KeyInfo &other) { return other.qtKey == info.qtKey; }) > 1;
    if (shared)
        return QString::fromUtf8(info.name);
    // PortableText keeps the name the same whatever the interface language is.
    const QString text = QKeySequence(info.qtKey).toString(QKeySequence::PortableText);
    return text.isEmpty() ? QString::fromUtf8(info.name) : text;
}

std::vector<HotKeyModifier> modifiersFromNames(const QStringList &names)
{
    std::vector<HotKeyModifier> modifiers;
    modifiers.reserve(names.size());
    for (const QString &name : names)
        modifiers.push_back(modifierFromName(name));
    return modifiers;
}

plugins::HotKey systemHotKey(PhysicalKey key, std::vector<HotKeyModifier> modifiers)
{
    return plugins::HotKey { QUuid::createUuid().toString(QUuid::WithoutBraces), key,
                             std::move(modifiers), plugins::HotKeyScope::system };
}

} // namespace

HotKeyPreset::HotKeyPreset(QString id, PhysicalKey key, std::vector<HotKeyModifier> modifiers)
    : m_id(std::move(id))
    , m_key(key)
    , m_modifiers(std::move(modifiers))
{ }

std::span<const HotKeyPreset> HotKeyPreset::all()
{
    // The first entry is the fallback of byId, so reordering changes what an unknown id gives. The
    // vector has to be static, as all() hands out a span and byId a reference into it; both stay
    // valid until the program shuts down.
    static const std::vector<HotKeyPreset> presets {
        { QStringLiteral("ctrl_shift_s"),
          PhysicalKey { usageOf(0x16) },
          { HotKeyModifier::control, HotKeyModifier::shift } },
        { QStringLiteral("ctrl_shift_a"),
          PhysicalKey { usageOf(0x04) },
          { HotKeyModifier::control, HotKeyModifier::shift } },
        { QStringLiteral("ctrl_alt_s"),
          PhysicalKey { usageOf(0x16) },
          { HotKeyModifier::control, HotKeyModifier::alt } },
        { QStringLiteral("f9"), PhysicalKey { usageOf(0x42) }, {} },
        { QStringLiteral("f10"), PhysicalKey { usageOf(0x43) }, {} },
    };
    return presets;
}

const HotKeyPreset &HotKeyPreset::byId(const QString &id)
{
    const auto presets = all();
    const auto it = std::find_if(presets.begin(), presets.end(),
                                 [&](const HotKeyPreset &preset) { return preset.id() == id; });
    return it == presets.end() ? presets.front() : *it;
}

QString HotKeyPreset::label() const
{
    return formatHotKey(m_key, m_modifiers);
}

plugins::HotKey HotKeyPreset::toHotKey() const
{
    return systemHotKey(m_key, m_modifiers);
}

std::optional<PhysicalKey> customKey(const AppSettings &settings)
{
    // A stored usage code settles the matter alone: when it is out of range, the legacy key id is
    // not tried. The range is tested before the cast, as 4294967296 would otherwise become 0.
    if (const auto usage = settings.customHotKeyUsage()) {
        // A code no key of ours has is still the user's key; only codes that cannot be a
        // usage at all are dropped.
        if (*usage < 0 || *usage > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        return PhysicalKey { std::uint32_t(*usage) };
    }
    if (const auto keyId = settings.customHotKeyKeyId()) {
        if (const plugins::KeyInfo *info = plugins::keyByLogicalKeyId(std::uint64_t(*keyId)))
            return PhysicalKey { info->usage };
    }
    return std::nullopt;
}

bool hasCustomHotKey(const AppSettings &settings)
{
    return customKey(settings).has_value();
}

HotKeyModifier modifierFromName(const QString &name)
{
    // Compares with modifierName so that the spelling lives in one place. A new kind must be added
    // to this list as well, or its stored name would read back as control. The match is
    // case-sensitive: "Shift" gives control.
    for (HotKeyModifier modifier :
         { HotKeyModifier::alt, HotKeyModifier::capsLock, HotKeyModifier::control,
           HotKeyModifier::fn, HotKeyModifier::meta, HotKeyModifier::shift }) {
        if (name == modifierName(modifier))
            return modifier;
    }
    return HotKeyModifier::control;
}

std::optional<plugins::HotKey> resolveHotKey(const AppSettings &settings)
{
    const QString &id = settings.hotKeyPresetId();
    if (id == QLatin1StringView("none"))
        return std::nullopt;
    // Without a usable recorded key this falls through to byId below; no preset has the id
    // "custom", so the first preset is returned.
    if (id == QLatin1StringView("custom")) {
        if (const auto key = customKey(settings))
            return systemHotKey(*key, modifiersFromNames(settings.customHotKeyModifiers()));
    }
    return HotKeyPreset::byId(id).toHotKey();
}

QString resolveHotKeyLabel(const AppSettings &settings)
{
    const QString &id = settings.hotKeyPresetId();
    if (id == QLatin1StringView("none"))
        return QStringLiteral("None");
    if (id == QLatin1StringView("custom")) {
        if (auto label = recordedHotKeyLabel(settings))
            return *label;
        // Spells out the first preset's keys; if that preset changes, this has to change with it.
        return formatHotKey(PhysicalKey { usageOf(0x16) },
                            { HotKeyModifier::control, HotKeyModifier::shift });
    }
    return HotKeyPreset::byId(id).label();
}

std::optional<QString> recordedHotKeyLabel(const AppSettings &settings)
{
    const auto key = customKey(settings);
    if (!key)
        return std::nullopt;
    return formatHotKey(*key, modifiersFromNames(settings.customHotKeyModifiers()));
}

QString formatModifiers(const std::vector<HotKeyModifier> &modifiers)
{
    static const std::pair<HotKeyModifier, QString> kShown[] = {
        { HotKeyModifier::control, QStringLiteral("Ctrl") },
        { HotKeyModifier::alt, QStringLiteral("Alt") },
        { HotKeyModifier::shift, QStringLiteral("Shift") },
        { HotKeyModifier::meta, QStringLiteral("Win") },
    };
    QStringList names;
    // Walks the display table, not the argument, which gives the fixed order and drops
    // repetitions: [shift, control, shift] becomes "Ctrl + Shift".
    for (const auto &[modifier, name] : kShown) {
        if (std::find(modifiers.begin(), modifiers.end(), modifier) != modifiers.end())
            names.append(name);
    }
    return names.join(QStringLiteral(" + "));
}

QString formatHotKey(PhysicalKey key, const std::vector<HotKeyModifier> &modifiers)
{
    const QString prefix = formatModifiers(modifiers);
    // The prefix is also empty when the modifiers are just caps lock or fn; the key then stands
    // alone without a leading " + ".
    return prefix.isEmpty() ? keyLabel(key) : prefix + QStringLiteral(" + ") + keyLabel(key);
}

// Tries the fixed names first, then the key table, and last the word "Key", which is also what a
// usage code unknown to both gets.
QString keyLabel(PhysicalKey key)
{
    const auto &fixed = fixedKeyNames();
    if (const auto it = fixed.find(key.usage); it != fixed.end())
        return it->second;

    QString text;
    if (const plugins::KeyInfo *info = plugins::keyByUsage(key.usage))
        text = toolkitKeyText(*info);
    if (text.isEmpty())
        return QStringLiteral("Key");
    // Single letters are shown in capitals, so "s" becomes "S"; longer names keep their case.
    if (text.size() == 1)
        return text.toUpper();
    return text;
}

} // namespace pictarra::app
