/*
 * Checks how the settings are read from JSON, written back and copied with changes. Text goes
 * through parse() and AppSettings::fromJson() to a settings object, and toJson().serialize() turns
 * that into the single line that fileText() returns. Reading is strict, as a value of the wrong
 * type normally throws JsonTypeError and rejects the file, but the theme mode, unusable shortcuts
 * and stray custom modifier entries are tolerated. Older top-level recording keys are still read
 * but not written. copyWith() returns a changed copy and leaves its source alone.
 */
#include "app/models/app_settings.h"
#include "app/models/json_fields.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <unordered_set>

using namespace pictarra::app;
using pictarra::plugins::HotKeyModifier;
using pictarra::plugins::PhysicalKey;
using M = HotKeyModifier;

namespace {

// Adjacent string literals are joined with nothing between them, so this is one line of text. It
// is compared byte by byte, which makes the order of the keys part of the expectation: a new or
// moved setting has to be changed here too.
const QByteArray kDefaultsLine =
    R"({"themeMode":"system","displayName":"","downscaleRetina":true,"recording":{)"
    R"("outputHeight":0,"fps":30,"codec":"auto","rateControl":"vbr","bitrateKbps":0,)"
    R"("quality":70,"keyframeSeconds":2,"cursor":true,"countdown":3,"systemAudio":true,)"
    R"("systemAudioDevice":null,"microphone":false,"microphoneDevice":null,"folder":null,)"
    R"("hotKeyStartsFullScreen":true,"hotKeyShowsControls":false,)"
    R"("overlayHotKey":{"usage":458779,"modifiers":["alt"]},)"
    R"("recordHotKey":{"usage":458773,"modifiers":["control","alt"]},)"
    R"("pauseHotKey":{"usage":458771,"modifiers":["control","alt"]}},)"
    R"("hotKeyPresetId":"ctrl_shift_s","autoCopyOnCapture":true,"autoUploadOnCapture":false,)"
    R"("saveDirectory":null,"customHotKeyKeyId":null,"customHotKeyUsage":null,)"
    R"("customHotKeyModifiers":[]})";

// A syntax error is reported but does not stop the test: the document is then empty and object()
// returns an empty object, which reads as all defaults.
QJsonObject parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    return document.object();
}

AppSettings settingsFrom(const QByteArray &json)
{
    return AppSettings::fromJson(parse(json));
}

// Comparing text rather than QJsonObject values also checks the key order, which QJsonObject does
// not preserve.
QByteArray fileText(const AppSettings &settings)
{
    return settings.toJson().serialize();
}

TEST(AppSettingsJson, DefaultsAreWrittenAsOneLineInTableOrder)
{
    EXPECT_EQ(fileText(AppSettings::defaults()), kDefaultsLine);
    EXPECT_EQ(fileText(AppSettings()), kDefaultsLine);
    EXPECT_EQ(fileText(settingsFrom("{}")), kDefaultsLine);
    // Every key given as null reads as its default too.
    QJsonObject nulls = parse(kDefaultsLine);
    // keys() returns a list of its own, so changing the object inside the loop does not disturb
    // it. Only top-level keys become null, "recording" among them; a null shortcut inside
    // "recording" would mean cleared, not default.
    for (const QString &key : nulls.keys())
        nulls[key] = QJsonValue::Null;
    EXPECT_EQ(fileText(AppSettings::fromJson(nulls)), kDefaultsLine);
}

TEST(AppSettingsJson, NestedRecordingValuesWinOverOldTopLevelKeys)
{
    // The nested value is used first, then the old key, then the default of 30. A null old key
    // counts as absent.
    EXPECT_EQ(settingsFrom(R"({"recordFps":60,"recording":{"fps":24}})").recording().fps(), 24);
    EXPECT_EQ(settingsFrom(R"({"recordFps":60})").recording().fps(), 60);
    EXPECT_EQ(settingsFrom(R"({"recordFps":null,"recording":{}})").recording().fps(), 30);

    // The fallback works field by field: a "recording" object that has only a quality does not
    // hide the old audio keys.
    const AppSettings old = settingsFrom(
        R"({"recordSystemAudio":false,"recordMicrophone":true,"recording":{"quality":40}})");
    EXPECT_FALSE(old.recording().systemAudio());
    EXPECT_TRUE(old.recording().microphone());
    EXPECT_EQ(old.recording().quality(), 40);
    // They are read, never written again.
    EXPECT_FALSE(fileText(old).contains("recordSystemAudio"));
    EXPECT_FALSE(fileText(old).contains("recordFps"));
}

TEST(AppSettingsJson, ThemeModeFallsBackToSystemAlone)
{
    struct Case
    {
        const char *json;
        ThemeMode mode;
    };
    // Names must match exactly, including case. Unlike most settings, a theme mode of the wrong
    // type does not throw either.
    for (const Case &c :
         { Case { R"({"themeMode":"dark"})", ThemeMode::dark },
           Case { R"({"themeMode":"light"})", ThemeMode::light },
           Case { R"({"themeMode":"purple","displayName":"Ann"})", ThemeMode::system },
           Case { R"({"themeMode":"Dark"})", ThemeMode::system },
           Case { R"({"themeMode":3,"displayName":"Ann"})", ThemeMode::system },
           Case { R"({"themeMode":["dark"]})", ThemeMode::system } }) {
        SCOPED_TRACE(c.json);
        const AppSettings settings = settingsFrom(c.json);
        EXPECT_EQ(settings.themeMode(), c.mode);
    }
    // The rest of the file still counts.
    EXPECT_EQ(settingsFrom(R"({"themeMode":3,"displayName":"Ann"})").displayName(), "Ann");
}

TEST(AppSettingsJson, AnyWronglyTypedValueRejectsTheWholeFile)
{
    // Integers must be whole and in range: 24.5 has a fraction, 4294967296 is 2^32 and too large
    // for the frame rate, and 1e30 is beyond 64 bits. The old top-level keys are checked just as
    // strictly, even when "recording" is present. Inside a shortcut a bad modifier list still
    // throws, whereas a bad usage only clears the shortcut.
    for (const char *json : {
             R"({"downscaleRetina":"yes"})",
             R"({"displayName":5})",
             R"({"hotKeyPresetId":7})",
             R"({"autoCopyOnCapture":1})",
             R"({"saveDirectory":false})",
             R"({"customHotKeyKeyId":1.5})",
             R"({"customHotKeyUsage":"458779"})",
             R"({"customHotKeyUsage":1e30})",
             R"({"customHotKeyModifiers":"control"})",
             R"({"customHotKeyModifiers":{"0":"control"}})",
             R"({"recording":[]})",
             R"({"recording":"fast"})",
             R"({"recording":{"fps":24.5}})",
             R"({"recording":{"fps":"24"}})",
             R"({"recording":{"fps":4294967296}})",
             R"({"recording":{"codec":264}})",
             R"({"recording":{"cursor":"true"}})",
             R"({"recording":{"systemAudioDevice":1}})",
             R"({"recording":{"overlayHotKey":{"usage":458779,"modifiers":"alt"}}})",
             R"({"recording":{"overlayHotKey":{"usage":458779,"modifiers":["alt",1]}}})",
             R"({"recordFps":"60"})",
             R"({"recordMicrophone":"yes","recording":{}})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(settingsFrom(json), JsonTypeError);
    }
}

TEST(AppSettingsJson, WholeNumbersWrittenWithAFractionStillReadAsIntegers)
{
    // It is the value that counts, not the notation: 24.0 is whole, while 24.5 is refused above.
    EXPECT_EQ(settingsFrom(R"({"recording":{"fps":24.0}})").recording().fps(), 24);
}

TEST(AppSettingsJson, LargeIdsKeepEveryDigit)
{
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // double would turn it into ...992. The usage needs more than 32 bits.
    const AppSettings settings =
        settingsFrom(R"({"customHotKeyKeyId":9007199254740993,"customHotKeyUsage":4294969345})");
    EXPECT_EQ(settings.customHotKeyKeyId(), std::int64_t(9007199254740993));
    EXPECT_EQ(settings.customHotKeyUsage(), std::int64_t(0x00100000801));
    EXPECT_TRUE(fileText(settings).contains(
        R"("customHotKeyKeyId":9007199254740993,"customHotKeyUsage":4294969345,)"));
}

TEST(AppSettingsJson, ShortcutsAbsentNullOrUnusable)
{
    // An absent shortcut and a null one differ: absent gives this default binding, null means the
    // user has none.
    const HotKeyBinding altX(PhysicalKey { 458779 }, { M::alt });
    EXPECT_EQ(settingsFrom("{}").recording().overlayHotKey(), altX);
    EXPECT_EQ(settingsFrom(R"({"recording":{}})").recording().overlayHotKey(), altX);
    EXPECT_FALSE(
        settingsFrom(R"({"recording":{"overlayHotKey":null}})").recording().overlayHotKey());
    // Neither the wrong types nor the numbers -1 and 2^32, which do not fit an unsigned 32-bit
    // usage, may reject the file; the shortcut is just left unset.
    for (const char *value :
         { R"("Alt+X")", "12", "[]", "{}", R"({"usage":"458779"})", R"({"usage":458779.5})",
           R"({"usage":-1})", R"({"usage":4294967296})" }) {
        SCOPED_TRACE(value);
        const AppSettings settings = settingsFrom(
            QByteArray(R"({"displayName":"Ann","recording":{"pauseHotKey":)") + value + "}}");
        EXPECT_FALSE(settings.recording().pauseHotKey().has_value());
        EXPECT_EQ(settings.displayName(), "Ann") << "the rest of the file still counts";
        // Only the damaged shortcut is lost; its neighbour still gets its default.
        EXPECT_TRUE(settings.recording().recordHotKey().has_value());
    }
    // A cleared shortcut stays cleared after writing and reading back.
    const AppSettings cleared = settingsFrom(R"({"recording":{"recordHotKey":null}})");
    // This works only if a cleared shortcut is written as an explicit null. If the key were left
    // out, reading it back would restore the default.
    EXPECT_FALSE(AppSettings::fromJson(parse(fileText(cleared))).recording().recordHotKey());
}

TEST(HotKeyBindingJson, ModifierNamesNoKindHasReadAsControl)
{
    // "super" is not a known name and is read as control, so the binding holds control twice.
    const auto binding =
        HotKeyBinding::fromJson(parse(R"({"usage":458773,"modifiers":["control","super"]})"));
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->modifiers(), (std::vector<M> { M::control, M::control }));
    const HotKeyBinding ctrlR(PhysicalKey { 458773 }, { M::control });
    // Equality ignores the repetition, and the hash has to do the same, or equal bindings could
    // land in different places in an unordered set. The label names the modifier once as well.
    EXPECT_EQ(*binding, ctrlR);
    EXPECT_EQ(std::hash<HotKeyBinding>()(*binding), std::hash<HotKeyBinding>()(ctrlR));
    EXPECT_EQ(binding->label(), "Ctrl + R");
    // Written back as read: the binding's own order and repetitions.
    EXPECT_EQ(binding->toJson().serialize(),
              R"({"usage":458773,"modifiers":["control","control"]})");

    // Null modifiers mean none, and the shortcut remains usable.
    const auto bare = HotKeyBinding::fromJson(parse(R"({"usage":458773,"modifiers":null})"));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->modifiers().empty());
}

TEST(HotKeyBindingJson, UnknownUsageCodesAreKeptAndWrittenBack)
{
    // A key without a known name still keeps its number through reading and writing; only the
    // label falls back to the general word "Key".
    const AppSettings settings =
        settingsFrom(R"({"recording":{"overlayHotKey":{"usage":786665,"modifiers":["meta"]}}})");
    ASSERT_TRUE(settings.recording().overlayHotKey());
    EXPECT_EQ(settings.recording().overlayHotKey()->key().usage, 786665u);
    EXPECT_TRUE(
        fileText(settings).contains(R"("overlayHotKey":{"usage":786665,"modifiers":["meta"]})"));
    EXPECT_EQ(settings.recording().overlayHotKey()->label(), "Win + Key");
}

TEST(HotKeyBindingEquality, ModifierSetsNotLists)
{
    // The two lists differ in order and length but contain the same modifiers, so the bindings are
    // equal.
    const HotKeyBinding a(PhysicalKey { 458773 }, { M::control, M::alt });
    const HotKeyBinding b(PhysicalKey { 458773 }, { M::alt, M::control, M::alt });
    const HotKeyBinding otherKey(PhysicalKey { 458771 }, { M::control, M::alt });
    const HotKeyBinding fewer(PhysicalKey { 458773 }, { M::control });
    const HotKeyBinding more(PhysicalKey { 458773 }, { M::control, M::alt, M::shift });
    EXPECT_EQ(a, b);
    EXPECT_NE(a, otherKey);
    EXPECT_NE(a, fewer);
    EXPECT_NE(a, more);

    std::unordered_set<HotKeyBinding> set { a, b, otherKey, fewer, more };
    // Five bindings go in, but a and b count as one.
    EXPECT_EQ(set.size(), 4u);
    // The lookup uses yet another order, so it succeeds only if the hash is independent of order
    // too.
    EXPECT_TRUE(set.contains(HotKeyBinding(PhysicalKey { 458773 }, { M::alt, M::control })));
}

TEST(AppSettingsJson, EveryFieldSurvivesAWriteAndARead)
{
    // Each value differs from its default, so a field that is skipped in reading or writing cannot
    // pass unnoticed. In the raw strings the backslashes belong to the JSON text and are decoded
    // by the JSON parser.
    const QByteArray text =
        R"({"themeMode":"dark","displayName":"Zoë \"Z\" \\ tab\t nl\n \u0001 ✓",)"
        R"("downscaleRetina":false,)"
        R"("recording":{"outputHeight":1080,"fps":60,"codec":"hevc","rateControl":"quality",)"
        R"("bitrateKbps":8000,"quality":90,"keyframeSeconds":4,"cursor":false,"countdown":0,)"
        R"("systemAudio":false,"systemAudioDevice":"sink.monitor","microphone":true,)"
        R"("microphoneDevice":"mic-1","folder":"/home/z/Videos/Clips",)"
        R"("hotKeyStartsFullScreen":false,"hotKeyShowsControls":true,)"
        R"("overlayHotKey":{"usage":458763,"modifiers":["shift","meta"]},)"
        R"("recordHotKey":null,"pauseHotKey":{"usage":458827,"modifiers":[]}},)"
        R"("hotKeyPresetId":"custom","autoCopyOnCapture":false,"autoUploadOnCapture":true,)"
        R"("saveDirectory":"/home/z/Pictures","customHotKeyKeyId":115,)"
        R"("customHotKeyUsage":458779,"customHotKeyModifiers":["control","fn"]})";
    const AppSettings read = settingsFrom(text);
    EXPECT_EQ(read.themeMode(), ThemeMode::dark);
    // Here the escapes are C++ ones. The space after \x01 also ends the hexadecimal escape.
    EXPECT_EQ(read.displayName(), QString::fromUtf8("Zoë \"Z\" \\ tab\t nl\n \x01 ✓"));
    EXPECT_FALSE(read.downscaleRetina());
    const RecordingSettings &r = read.recording();
    EXPECT_EQ(r.outputHeight(), 1080);
    EXPECT_EQ(r.fps(), 60);
    EXPECT_EQ(r.codec(), "hevc");
    EXPECT_EQ(r.rateControl(), "quality");
    EXPECT_EQ(r.bitrateKbps(), 8000);
    EXPECT_EQ(r.quality(), 90);
    EXPECT_EQ(r.keyframeSeconds(), 4);
    EXPECT_FALSE(r.cursor());
    EXPECT_EQ(r.countdown(), 0);
    EXPECT_FALSE(r.systemAudio());
    EXPECT_EQ(r.systemAudioDevice(), QString("sink.monitor"));
    EXPECT_TRUE(r.microphone());
    EXPECT_EQ(r.microphoneDevice(), QString("mic-1"));
    EXPECT_EQ(r.folder(), QString("/home/z/Videos/Clips"));
    EXPECT_FALSE(r.hotKeyStartsFullScreen());
    EXPECT_TRUE(r.hotKeyShowsControls());
    EXPECT_EQ(r.overlayHotKey(), HotKeyBinding(PhysicalKey { 458763 }, { M::shift, M::meta }));
    // The null has to override the default record shortcut.
    EXPECT_FALSE(r.recordHotKey());
    // A shortcut without modifiers is valid and is not the same as no shortcut.
    EXPECT_EQ(r.pauseHotKey(), HotKeyBinding(PhysicalKey { 458827 }, {}));
    EXPECT_EQ(read.hotKeyPresetId(), "custom");
    EXPECT_FALSE(read.autoCopyOnCapture());
    EXPECT_TRUE(read.autoUploadOnCapture());
    EXPECT_EQ(read.saveDirectory(), QString("/home/z/Pictures"));
    EXPECT_EQ(read.customHotKeyKeyId(), 115);
    EXPECT_EQ(read.customHotKeyUsage(), 458779);
    // These modifiers are kept as plain text, so their names come back exactly as given.
    EXPECT_EQ(read.customHotKeyModifiers(), QStringList({ "control", "fn" }));

    // Written back, the file is valid JSON equal to the original and reads the same again.
    const QByteArray written = fileText(read);
    // The display name contains a line break, which must be written as an escape for the file to
    // stay on one line.
    EXPECT_FALSE(written.contains('\n'));
    // Comparing parsed objects ignores the order of keys and the choice of escapes; the next check
    // then requires a second write to repeat the first byte for byte.
    EXPECT_EQ(parse(written), parse(text));
    EXPECT_EQ(fileText(settingsFrom(written)), written);
}

TEST(AppSettingsJson, ModifierEntriesThatAreNotTextAreDropped)
{
    // Stray entries are dropped and the order of the rest is kept. The modifier list inside a
    // recording shortcut is stricter: a number there rejects the file.
    const AppSettings settings =
        settingsFrom(R"({"customHotKeyModifiers":["alt",5,null,"shift",{}]})");
    EXPECT_EQ(settings.customHotKeyModifiers(), QStringList({ "alt", "shift" }));
}

TEST(AppSettingsCopyWith, ChangesOnlyWhatIsGiven)
{
    const AppSettings base = settingsFrom(
        R"({"customHotKeyKeyId":115,"saveDirectory":"/tmp/shots","displayName":"Ann"})");
    // Fields not named here keep the value from base. Designated initializers must follow the
    // order in which the fields are declared.
    const AppSettings changed = base.copyWith({ .themeMode = ThemeMode::light,
                                                .hotKeyPresetId = QString("custom"),
                                                .customHotKeyUsage = 458779,
                                                .customHotKeyModifiers = QStringList { "alt" } });
    EXPECT_EQ(changed.themeMode(), ThemeMode::light);
    EXPECT_EQ(changed.hotKeyPresetId(), "custom");
    EXPECT_EQ(changed.customHotKeyUsage(), 458779);
    EXPECT_EQ(changed.customHotKeyModifiers(), QStringList { "alt" });
    EXPECT_EQ(changed.displayName(), "Ann");
    EXPECT_EQ(changed.saveDirectory(), QString("/tmp/shots"));
    EXPECT_EQ(changed.customHotKeyKeyId(), 115) << "the legacy id is always carried over";
    // The original is untouched.
    EXPECT_EQ(base.themeMode(), ThemeMode::system);
    // With nothing given, the copy writes exactly the same text as the original.
    EXPECT_EQ(fileText(base.copyWith({})), fileText(base));

    // The recording settings are replaced as a whole, so changing one of them starts from a copy
    // of the current ones.
    const AppSettings withRecording =
        base.copyWith({ .recording = base.recording().copyWith({ .fps = 15 }) });
    EXPECT_EQ(withRecording.recording().fps(), 15);
}

TEST(RecordingSettingsCopyWith, NullableFieldsCanBeClearedOrKept)
{
    // For these fields "not given" and "given as empty" have to be told apart, which is why the
    // optionals are spelled out with their type.
    const RecordingSettings base =
        RecordingSettings().copyWith({ .systemAudioDevice = std::optional<QString>("out"),
                                       .microphoneDevice = std::optional<QString>("mic"),
                                       .folder = std::optional<QString>("/videos") });
    EXPECT_EQ(base.folder(), QString("/videos"));

    const RecordingSettings kept = base.copyWith({ .quality = 10 });
    EXPECT_EQ(kept.quality(), 10);
    EXPECT_EQ(kept.systemAudioDevice(), QString("out"));
    EXPECT_EQ(kept.microphoneDevice(), QString("mic"));
    EXPECT_EQ(kept.folder(), QString("/videos"));
    // The shortcuts were never named, so the defaults must survive both copies.
    EXPECT_TRUE(kept.overlayHotKey() && kept.recordHotKey() && kept.pauseHotKey());

    // An explicitly empty optional clears the field, where leaving it out would keep it.
    const RecordingSettings cleared =
        base.copyWith({ .systemAudioDevice = std::optional<QString>(),
                        .microphoneDevice = std::optional<QString>(),
                        .folder = std::optional<QString>(),
                        .overlayHotKey = std::optional<HotKeyBinding>(),
                        .recordHotKey = std::optional<HotKeyBinding>(),
                        .pauseHotKey = std::optional<HotKeyBinding>() });
    // Each optional converts to true when it holds a value, so a single one left over fails the
    // check.
    EXPECT_FALSE(cleared.systemAudioDevice() || cleared.microphoneDevice() || cleared.folder());
    EXPECT_FALSE(cleared.overlayHotKey() || cleared.recordHotKey() || cleared.pauseHotKey());
    EXPECT_EQ(cleared.quality(), base.quality());

    const HotKeyBinding f8(PhysicalKey { 0x00070041 }, {});
    // To set a shortcut, a plain binding will do; the optional is needed only for clearing.
    EXPECT_EQ(base.copyWith({ .recordHotKey = f8 }).recordHotKey(), f8);
}

TEST(RecordingSettings, OutputHeightLabels)
{
    // Zero stands for no scaling and so has a word instead of a number. Only 2160 and 4320 are
    // tested with a "K" name; the other heights are shown as the number followed by "p".
    EXPECT_EQ(RecordingSettings::outputHeightLabel(0), "Original");
    EXPECT_EQ(RecordingSettings::outputHeightLabel(2160), "4K (2160p)");
    EXPECT_EQ(RecordingSettings::outputHeightLabel(4320), "8K (4320p)");
    EXPECT_EQ(RecordingSettings::outputHeightLabel(1080), "1080p");
    EXPECT_EQ(RecordingSettings::outputHeightLabel(720), "720p");
}

} // namespace
