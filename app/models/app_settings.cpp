/*
 * Reads and writes the user settings as JSON and makes changed copies of them. AppSettingsTable
 * pairs each JSON key with a member of the private field struct; the generic readFields and
 * writeFields walk that table and pick a JsonField specialization by the member's type. The
 * specializations here serve the types with rules of their own: the theme, the recording options
 * and the text list. Reading overwrites default fields row by row, so a JsonTypeError from one row
 * leaves no settings object at all.
 */
#include "app/models/app_settings.h"

#include "app/models/json_fields.h"

#include <QJsonArray>

namespace pictarra::app {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

// A theme the program does not know must not cost the user the rest of the settings.
template<> struct JsonField<ThemeMode>
{
    static ThemeMode read(const QJsonObject &object, QLatin1StringView key, ThemeMode)
    {
        // toString gives an empty text for a missing key or a value that is not text; no theme has
        // that name, so both end up as system and nothing is thrown.
        const QString name = object.value(key).toString();
        for (ThemeMode mode : { ThemeMode::system, ThemeMode::light, ThemeMode::dark }) {
            if (name == themeModeName(mode))
                return mode;
        }
        return ThemeMode::system;
    }
    static OrderedJson write(ThemeMode mode) { return themeModeName(mode); }
};

// Older versions kept three recording options at the top level; they still count when the
// nested "recording" object does not say otherwise.
template<> struct JsonField<RecordingSettings>
{
    static RecordingSettings read(const QJsonObject &object, QLatin1StringView key,
                                  const RecordingSettings &)
    {
        static constexpr std::pair<const char *, const char *> kOldKeys[] = {
            { "recordSystemAudio", "systemAudio" },
            { "recordMicrophone", "microphone" },
            { "recordFps", "fps" },
        };
        // Old keys go in first under their new names and the nested object is laid over them, so
        // the order decides who wins: {"recordFps": 30, "recording": {"fps": 60}} gives fps 60,
        // while without the nested fps the 30 stays.
        QJsonObject merged;
        for (const auto &[oldKey, newKey] : kOldKeys) {
            const QJsonValue value = object.value(QLatin1StringView(oldKey));
            if (!json::isAbsent(value))
                merged.insert(QLatin1StringView(newKey), value);
        }
        const QJsonValue nested = object.value(key);
        if (!json::isAbsent(nested)) {
            if (!nested.isObject())
                throw JsonTypeError("\"recording\" is not an object");
            const QJsonObject recording = nested.toObject();
            for (auto it = recording.begin(); it != recording.end(); ++it)
                merged.insert(it.key(), it.value());
        }
        return RecordingSettings::fromJson(merged);
    }
    static OrderedJson write(const RecordingSettings &recording) { return recording.toJson(); }
};

template<> struct JsonField<QStringList>
{
    static QStringList read(const QJsonObject &object, QLatin1StringView key,
                            const QStringList &fallback)
    {
        const QJsonValue value = object.value(key);
        if (json::isAbsent(value))
            return fallback;
        // The message names one fixed key, which fits while the table has a single QStringList
        // row; a second one would be reported under this name.
        if (!value.isArray())
            throw JsonTypeError("\"customHotKeyModifiers\" is not a list");
        QStringList names;
        for (const QJsonValue &entry : value.toArray()) {
            if (entry.isString())
                names.append(entry.toString());
        }
        return names;
    }
    static OrderedJson write(const QStringList &names)
    {
        OrderedJson::Array values;
        values.reserve(names.size());
        for (const QString &name : names)
            values.emplace_back(name);
        return values;
    }
};

// A friend of AppSettings, which is how it reaches the private Fields and the constructor that
// takes them. Rule lists each distinct member type once; a field of a new type needs an entry
// there and a JsonField specialization.
struct AppSettingsTable
{
    using Fields = AppSettings::Fields;
    using Rule = FieldRule<Fields, ThemeMode, QString, bool, RecordingSettings,
                           std::optional<QString>, std::optional<std::int64_t>, QStringList>;

    // Both directions run over these rows, so a field without one keeps its default on reading and
    // is absent from the file.
    static constexpr Rule rules[] = {
        { "themeMode", &Fields::themeMode },
        { "displayName", &Fields::displayName },
        { "downscaleRetina", &Fields::downscaleRetina },
        { "recording", &Fields::recording },
        { "hotKeyPresetId", &Fields::hotKeyPresetId },
        { "autoCopyOnCapture", &Fields::autoCopyOnCapture },
        { "autoUploadOnCapture", &Fields::autoUploadOnCapture },
        { "saveDirectory", &Fields::saveDirectory },
        { "customHotKeyKeyId", &Fields::customHotKeyKeyId },
        { "customHotKeyUsage", &Fields::customHotKeyUsage },
        { "customHotKeyModifiers", &Fields::customHotKeyModifiers },
    };

    static AppSettings read(const QJsonObject &object)
    {
        // The default values double as fallbacks: readFields passes each member's current value to
        // JsonField, so an absent downscaleRetina stays true.
        Fields fields;
        readFields(object, fields, rules);
        return AppSettings(std::move(fields));
    }

    static OrderedJson write(const AppSettings &settings)
    {
        return writeFields(settings.m_fields, rules);
    }
};

AppSettings::AppSettings() = default;

AppSettings AppSettings::defaults()
{
    return AppSettings();
}

AppSettings AppSettings::fromJson(const QJsonObject &object)
{
    return AppSettingsTable::read(object);
}

OrderedJson AppSettings::toJson() const
{
    return AppSettingsTable::write(*this);
}

AppSettings AppSettings::copyWith(const Changes &changes) const
{
    Fields fields = m_fields;
    // Tests whether a change is present, not what it holds, so false, an empty text or an empty
    // list is applied like any other value.
    auto take = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    take(fields.themeMode, changes.themeMode);
    take(fields.displayName, changes.displayName);
    take(fields.downscaleRetina, changes.downscaleRetina);
    take(fields.recording, changes.recording);
    take(fields.hotKeyPresetId, changes.hotKeyPresetId);
    take(fields.autoCopyOnCapture, changes.autoCopyOnCapture);
    take(fields.autoUploadOnCapture, changes.autoUploadOnCapture);
    take(fields.saveDirectory, changes.saveDirectory);
    take(fields.customHotKeyUsage, changes.customHotKeyUsage);
    take(fields.customHotKeyModifiers, changes.customHotKeyModifiers);
    return AppSettings(std::move(fields));
}

} // namespace pictarra::app
