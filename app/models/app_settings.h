#pragma once

#include "app/models/ordered_json.h"
#include "app/models/recording_settings.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace pictarra::app {

enum class ThemeMode { system, light, dark };

// "system", "light", "dark"
QString themeModeName(ThemeMode mode);

// All user settings. Immutable: screens edit copies made with copyWith and hand them back.
class AppSettings
{
public:
    // Everything copyWith may change; an empty member keeps the current value. Nothing here
    // clears a nullable field, and the legacy customHotKeyKeyId is always carried over.
    struct Changes
    {
        std::optional<ThemeMode> themeMode {};
        std::optional<QString> displayName {};
        std::optional<bool> downscaleRetina {};
        std::optional<RecordingSettings> recording {};
        std::optional<QString> hotKeyPresetId {};
        std::optional<bool> autoCopyOnCapture {};
        std::optional<bool> autoUploadOnCapture {};
        std::optional<QString> saveDirectory {};
        std::optional<std::int64_t> customHotKeyUsage {};
        std::optional<QStringList> customHotKeyModifiers {};
    };

    // The defaults, same as defaults().
    AppSettings();
    static AppSettings defaults();

    // The settings file's object. Throws JsonTypeError when any value has the wrong type, except
    // "themeMode" (anything unknown is system) and the three recording shortcuts (unusable ones
    // are none). Entries of "customHotKeyModifiers" that are not texts are dropped here, so they
    // never reach a shortcut and are not written back.
    static AppSettings fromJson(const QJsonObject &object);
    // The file form, keys in file order.
    OrderedJson toJson() const;
    AppSettings copyWith(const Changes &changes) const;

    ThemeMode themeMode() const { return m_fields.themeMode; }
    const QString &displayName() const { return m_fields.displayName; }
    bool downscaleRetina() const { return m_fields.downscaleRetina; }
    const RecordingSettings &recording() const { return m_fields.recording; }
    // A preset id, "custom" or "none"; any other text is kept as read.
    const QString &hotKeyPresetId() const { return m_fields.hotKeyPresetId; }
    bool autoCopyOnCapture() const { return m_fields.autoCopyOnCapture; }
    bool autoUploadOnCapture() const { return m_fields.autoUploadOnCapture; }
    const std::optional<QString> &saveDirectory() const { return m_fields.saveDirectory; }
    // A logical key id that older versions stored; read and written back, never set.
    std::optional<std::int64_t> customHotKeyKeyId() const { return m_fields.customHotKeyKeyId; }
    // USB HID usage code of the recorded custom key.
    std::optional<std::int64_t> customHotKeyUsage() const { return m_fields.customHotKeyUsage; }
    const QStringList &customHotKeyModifiers() const { return m_fields.customHotKeyModifiers; }

private:
    friend struct AppSettingsTable;

    struct Fields
    {
        ThemeMode themeMode = ThemeMode::system;
        QString displayName;
        bool downscaleRetina = true;
        RecordingSettings recording;
        QString hotKeyPresetId = QStringLiteral("ctrl_shift_s");
        bool autoCopyOnCapture = true;
        bool autoUploadOnCapture = false;
        std::optional<QString> saveDirectory;
        std::optional<std::int64_t> customHotKeyKeyId;
        std::optional<std::int64_t> customHotKeyUsage;
        QStringList customHotKeyModifiers;
    };

    explicit AppSettings(Fields fields)
        : m_fields(std::move(fields))
    { }

    Fields m_fields;
};

} // namespace pictarra::app
