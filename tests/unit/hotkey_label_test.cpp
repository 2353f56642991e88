/*
 * Checks how stored settings become a capture shortcut and the text shown for it. Each table case
 * parses a JSON snippet into AppSettings, resolves it once to a label and once to the hotkey to
 * register, and compares both with written-out expectations. Further tests take the pieces
 * separately: identifiers, the recorded custom key, the preset list, modifier names and key
 * labels. Unknown preset ids and modifier names fall back to a default, whereas an unknown key
 * usage is kept and labelled "Key".
 */
#include "app/models/hotkey_preset.h"

#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>

using namespace pictarra::app;
using pictarra::plugins::HotKeyModifier;
using pictarra::plugins::PhysicalKey;

namespace {

// The high 16 bits hold the HID usage page, 7 for the keyboard, and the low 16 bits the key. JSON
// has no hexadecimal numbers, so the snippets below write kX as 458779, which is 7 * 65536 + 27.
constexpr std::uint32_t kS = 0x00070016;
constexpr std::uint32_t kX = 0x0007001B;

// Text that fails to parse yields an empty object and therefore the same settings as "{}". A typo
// in a snippet shows up as an unexpected default, not as a parse error.
AppSettings settingsFrom(const char *json)
{
    return AppSettings::fromJson(QJsonDocument::fromJson(json).object());
}

// One settings snippet with both results expected from it. The label and the registered modifiers
// are kept apart because they may differ: the label sorts, merges and hides modifiers, the
// registration does not.
struct LabelCase
{
    // Becomes the suffix of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char *what;
    const char *settings;
    QString label;
    // The shortcut that gets registered; usage 0 means none.
    std::uint32_t usage;
    // Compared as a vector, so order and repeats count: "shift, control, shift" must come through
    // as three entries although the label shows "Ctrl + Shift".
    std::vector<HotKeyModifier> modifiers;
};

class CaptureShortcut : public ::testing::TestWithParam<LabelCase>
{
};

// Label and hotkey are resolved by separate calls on the same settings, so a rule changed in only
// one of them fails here.
TEST_P(CaptureShortcut, ShowsAndRegistersTheSameKey)
{
    const LabelCase &c = GetParam();
    const AppSettings settings = settingsFrom(c.settings);
    EXPECT_EQ(resolveHotKeyLabel(settings), c.label);

    const auto hotKey = resolveHotKey(settings);
    // With "None" chosen there is still a label to show but nothing to register, so the checks on
    // the hotkey's contents do not apply.
    if (c.usage == 0) {
        EXPECT_FALSE(hotKey.has_value());
        return;
    }
    // Must be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(hotKey.has_value());
    EXPECT_EQ(hotKey->key.usage, c.usage);
    EXPECT_EQ(hotKey->modifiers, c.modifiers);
    EXPECT_EQ(hotKey->scope, pictarra::plugins::HotKeyScope::system);
}

using M = HotKeyModifier;

// A custom choice without a usable key falls back to Ctrl + Shift + S as a whole, dropping the
// stored modifiers, as "CustomWithoutKey" shows with its "alt". customHotKeyKeyId is the older way
// to store a key and counts only when customHotKeyUsage is absent: 115 is the character code of
// "s", and 4294969345 is 0x100000801, the logical id of F1. The usages are decimal, for example
// 458822 = 0x00070046 for PrtSc. 458999 is 0x000700F7, which has no name, yet it is still
// registered unchanged.
INSTANTIATE_TEST_SUITE_P(
    Labels, CaptureShortcut,
    ::testing::Values(
        LabelCase { "Default", "{}", "Ctrl + Shift + S", kS, { M::control, M::shift } },
        LabelCase { "CtrlShiftA",
                    R"({"hotKeyPresetId":"ctrl_shift_a"})",
                    "Ctrl + Shift + A",
                    0x00070004,
                    { M::control, M::shift } },
        LabelCase { "CtrlAltS",
                    R"({"hotKeyPresetId":"ctrl_alt_s"})",
                    "Ctrl + Alt + S",
                    kS,
                    { M::control, M::alt } },
        LabelCase { "F9", R"({"hotKeyPresetId":"f9"})", "F9", 0x00070042, {} },
        LabelCase { "F10", R"({"hotKeyPresetId":"f10"})", "F10", 0x00070043, {} },
        LabelCase { "UnknownPreset",
                    R"({"hotKeyPresetId":"ctrl_f12"})",
                    "Ctrl + Shift + S",
                    kS,
                    { M::control, M::shift } },
        LabelCase { "None", R"({"hotKeyPresetId":"none"})", "None", 0, {} },
        LabelCase { "CustomWithoutKey",
                    R"({"hotKeyPresetId":"custom","customHotKeyModifiers":["alt"]})",
                    "Ctrl + Shift + S",
                    kS,
                    { M::control, M::shift } },
        LabelCase { "RepeatedModifiers",
                    R"({"hotKeyPresetId":"custom","customHotKeyUsage":458779,
                        "customHotKeyModifiers":["shift","control","shift"]})",
                    "Ctrl + Shift + X",
                    kX,
                    { M::shift, M::control, M::shift } },
        LabelCase { "UnknownModifierIsCtrl",
                    R"({"hotKeyPresetId":"custom","customHotKeyUsage":458779,
                        "customHotKeyModifiers":["hyper","alt"]})",
                    "Ctrl + Alt + X",
                    kX,
                    { M::control, M::alt } },
        LabelCase { "CapsLockAlone",
                    R"({"hotKeyPresetId":"custom","customHotKeyUsage":458779,
                        "customHotKeyModifiers":["capsLock"]})",
                    "X",
                    kX,
                    { M::capsLock } },
        LabelCase { "FnAlone",
                    R"({"hotKeyPresetId":"custom","customHotKeyUsage":458779,
                        "customHotKeyModifiers":["fn"]})",
                    "X",
                    kX,
                    { M::fn } },
        LabelCase { "LegacyKeyId",
                    R"({"hotKeyPresetId":"custom","customHotKeyKeyId":115,
                        "customHotKeyModifiers":["alt"]})",
                    "Alt + S",
                    kS,
                    { M::alt } },
        LabelCase { "LegacyFunctionKeyId",
                    R"({"hotKeyPresetId":"custom","customHotKeyKeyId":4294969345})",
                    "F1",
                    0x0007003A,
                    {} },
        LabelCase { "UsageBeatsLegacyKeyId",
                    R"({"hotKeyPresetId":"custom","customHotKeyKeyId":115,
                        "customHotKeyUsage":458779})",
                    "X",
                    kX,
                    {} },
        LabelCase { "LegacyKeyIdWithoutKey",
                    R"({"hotKeyPresetId":"custom","customHotKeyKeyId":1193046})",
                    "Ctrl + Shift + S",
                    kS,
                    { M::control, M::shift } },
        LabelCase { "PrintScreen",
                    R"({"hotKeyPresetId":"custom","customHotKeyUsage":458822})",
                    "PrtSc",
                    0x00070046,
                    {} },
        LabelCase { "NumLock",
                    R"({"hotKeyPresetId":"custom","customHotKeyUsage":458835})",
                    "NumLk",
                    0x00070053,
                    {} },
        LabelCase { "SpaceWithMetaAlt",
                    R"({"hotKeyPresetId":"custom","customHotKeyUsage":458796,
                        "customHotKeyModifiers":["meta","alt"]})",
                    "Alt + Win + Space",
                    0x0007002C,
                    { M::meta, M::alt } },
        LabelCase { "UnknownUsageKept",
                    R"({"hotKeyPresetId":"custom","customHotKeyUsage":458999,
                        "customHotKeyModifiers":["control"]})",
                    "Ctrl + Key",
                    458999,
                    { M::control } },
        LabelCase { "CustomKeyStoredButPresetChosen",
                    R"({"hotKeyPresetId":"f9","customHotKeyUsage":458779})",
                    "F9",
                    0x00070042,
                    {} }),
    [](const auto &info) { return std::string(info.param.what); });

// A plain TEST may share the fixture's name because the parameterised cases are registered under
// "Labels/CaptureShortcut", a different suite. Resolving the same settings twice must give two
// hotkeys that differ in identifier, for presets and custom keys alike.
TEST(CaptureShortcut, EachResolutionGetsItsOwnIdentifier)
{
    const AppSettings preset = AppSettings::defaults();
    const AppSettings custom =
        settingsFrom(R"({"hotKeyPresetId":"custom","customHotKeyUsage":458779})");
    for (const AppSettings &settings : { preset, custom }) {
        const auto first = resolveHotKey(settings);
        const auto second = resolveHotKey(settings);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->identifier, second->identifier);
        // A string that is no valid UUID parses to a null one, whose version is not Random, so
        // this checks the format as well.
        EXPECT_EQ(QUuid::fromString(first->identifier).version(), QUuid::Random);
    }
    EXPECT_NE(HotKeyPreset::byId("f9").toHotKey().identifier,
              HotKeyPreset::byId("f9").toHotKey().identifier);
}

// The recorded key is looked up independently of the chosen preset. Choosing "custom" without
// storing a key does not count as having one, even though resolving such settings still gives the
// default shortcut.
TEST(CaptureShortcut, RecordedLabelOnlyForAStoredCustomKey)
{
    const AppSettings none = settingsFrom(R"({"hotKeyPresetId":"custom"})");
    EXPECT_FALSE(hasCustomHotKey(none));
    EXPECT_FALSE(recordedHotKeyLabel(none).has_value());

    // A recorded key counts even while a preset is in use, so the settings screen can offer it.
    const AppSettings stored = settingsFrom(R"({"hotKeyPresetId":"f9","customHotKeyUsage":458779,)"
                                            R"("customHotKeyModifiers":["control"]})");
    EXPECT_TRUE(hasCustomHotKey(stored));
    EXPECT_EQ(recordedHotKeyLabel(stored), QString("Ctrl + X"));
    EXPECT_EQ(customKey(stored), PhysicalKey { kX });
}

// The lists are compared in order, so reordering the presets fails here. "none" and "custom" are
// valid setting values but not presets: they are missing from all(), and byId() answers "custom"
// with the default preset, so callers must handle both values before the lookup.
TEST(HotKeyPresets, ListAndLookup)
{
    QStringList ids;
    QStringList labels;
    for (const HotKeyPreset &preset : HotKeyPreset::all()) {
        ids << preset.id();
        labels << preset.label();
    }
    EXPECT_EQ(ids, QStringList({ "ctrl_shift_s", "ctrl_shift_a", "ctrl_alt_s", "f9", "f10" }));
    EXPECT_EQ(
        labels,
        QStringList({ "Ctrl + Shift + S", "Ctrl + Shift + A", "Ctrl + Alt + S", "F9", "F10" }));
    EXPECT_EQ(HotKeyPreset::byId("ctrl_alt_s").id(), "ctrl_alt_s");
    EXPECT_EQ(HotKeyPreset::byId("").id(), "ctrl_shift_s");
    EXPECT_EQ(HotKeyPreset::byId("custom").id(), "ctrl_shift_s");
}

TEST(ModifierNames, KnownNamesAndTheFallback)
{
    // Each name must lead back to its own modifier. As unknown names turn into control, a name
    // missing from the reverse lookup would bring back control in place of, say, alt.
    for (M modifier : { M::alt, M::capsLock, M::control, M::fn, M::meta, M::shift })
        EXPECT_EQ(modifierFromName(modifierName(modifier)), modifier);
    EXPECT_EQ(modifierName(M::capsLock), "capsLock");
    EXPECT_EQ(modifierFromName("Alt"), M::control) << "names are case-sensitive";
    EXPECT_EQ(modifierFromName(""), M::control);
    EXPECT_EQ(modifierFromName("super"), M::control);
}

// The label order is Ctrl, Alt, Shift, Win whatever the input order. If only hidden modifiers are
// given, the result is empty, and formatHotKey() then returns the bare key name without a leading
// " + ".
TEST(FormatModifiers, FixedOrderEachOnceHiddenKindsDropped)
{
    EXPECT_EQ(formatModifiers({ M::meta, M::shift, M::alt, M::control }),
              "Ctrl + Alt + Shift + Win");
    EXPECT_EQ(formatModifiers({ M::shift, M::shift, M::control, M::shift }), "Ctrl + Shift");
    EXPECT_EQ(formatModifiers({ M::capsLock, M::fn }), "");
    EXPECT_EQ(formatModifiers({}), "");
    EXPECT_EQ(formatHotKey(PhysicalKey { kS }, { M::shift, M::control }), "Ctrl + Shift + S");
    EXPECT_EQ(formatHotKey(PhysicalKey { 0x00070042 }, {}), "F9");
}

// A key usage and the text a user should see for it.
struct KeyName
{
    std::uint32_t usage;
    QString label;
};

// These cases have no name generator and are numbered instead, since labels such as "Num /" are
// not allowed in test names.
class KeyLabels : public ::testing::TestWithParam<KeyName>
{
};

TEST_P(KeyLabels, Name)
{
    EXPECT_EQ(keyLabel(PhysicalKey { GetParam().usage }), GetParam().label);
}

// Num 5 shows why some keys need the table's own name: its toolkit key is the same as that of the
// top-row 5, so the toolkit's name could not tell them apart. The last two cases, an unassigned
// usage on the keyboard page and 0, must give the placeholder "Key" and not an empty text.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLabels,
    ::testing::Values(
        // fixed names
        KeyName { 0x00070050, "←" }, KeyName { 0x0007004F, "→" }, KeyName { 0x00070052, "↑" },
        KeyName { 0x00070051, "↓" }, KeyName { 0x0007002C, "Space" },
        KeyName { 0x00070028, "Enter" }, KeyName { 0x00070058, "Num Enter" },
        KeyName { 0x0007002A, "Backspace" }, KeyName { 0x0007004C, "Delete" },
        KeyName { 0x0007002B, "Tab" }, KeyName { 0x00070029, "Esc" },
        KeyName { 0x00070046, "PrtSc" }, KeyName { 0x00070048, "Pause" },
        KeyName { 0x00070047, "ScrLk" }, KeyName { 0x00070049, "Insert" },
        KeyName { 0x0007004A, "Home" }, KeyName { 0x0007004D, "End" },
        KeyName { 0x0007004B, "PgUp" }, KeyName { 0x0007004E, "PgDn" },
        KeyName { 0x00070053, "NumLk" },
        // the toolkit's names
        KeyName { 0x00070004, "A" }, KeyName { 0x00070027, "0" }, KeyName { 0x00070045, "F12" },
        KeyName { 0x00070073, "F24" }, KeyName { 0x0007002D, "-" }, KeyName { 0x00070031, "\\" },
        KeyName { 0x00070034, "'" }, KeyName { 0x00070065, "Menu" },
        KeyName { 0x00070039, "CapsLock" },
        // keys that share a toolkit key with another are told apart by the table's name
        KeyName { 0x0007005D, "Num 5" }, KeyName { 0x00070063, "Num ." },
        KeyName { 0x00070054, "Num /" }, KeyName { 0x000700E0, "Left Ctrl" },
        KeyName { 0x000700E7, "Right Win" },
        // no key
        KeyName { 0x000700FF, "Key" }, KeyName { 0, "Key" }));

} // namespace
