#pragma once

#include "app/models/hotkey_binding.h"
#include "app/models/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace pictarra::app {

// The recording options, nested in AppSettings. Immutable; change through copyWith.
class RecordingSettings
{
public:
    // Everything copyWith may change; a member left empty keeps the current value. Every member
    // has an initializer so that designated initializers may leave any of them out. The six
    // nullable fields take a nested optional so that a caller can clear them:
    // `.folder = std::optional<QString>()` clears, leaving `.folder` out keeps.
    struct Changes
    {
        std::optional<int> outputHeight {};
        std::optional<int> fps {};
        std::optional<QString> codec {};
        std::optional<QString> rateControl {};
        std::optional<int> bitrateKbps {};
        std::optional<int> quality {};
        std::optional<int> keyframeSeconds {};
        std::optional<bool> cursor {};
        std::optional<int> countdown {};
        std::optional<bool> systemAudio {};
        std::optional<std::optional<QString>> systemAudioDevice {};
        std::optional<bool> microphone {};
        std::optional<std::optional<QString>> microphoneDevice {};
        std::optional<std::optional<QString>> folder {};
        std::optional<bool> hotKeyStartsFullScreen {};
        std::optional<bool> hotKeyShowsControls {};
        std::optional<std::optional<HotKeyBinding>> overlayHotKey {};
        std::optional<std::optional<HotKeyBinding>> recordHotKey {};
        std::optional<std::optional<HotKeyBinding>> pauseHotKey {};
    };

    // The defaults.
    RecordingSettings();

    // Reads the merged recording map. Throws JsonTypeError on a wrongly typed value; a shortcut
    // that is present but unusable reads as none, an absent one as its default.
    static RecordingSettings fromJson(const QJsonObject &object);
    // Every field, in file order.
    OrderedJson toJson() const;
    RecordingSettings copyWith(const Changes &changes) const;

    int outputHeight() const { return m_fields.outputHeight; }
    int fps() const { return m_fields.fps; }
    const QString &codec() const { return m_fields.codec; }
    const QString &rateControl() const { return m_fields.rateControl; }
    int bitrateKbps() const { return m_fields.bitrateKbps; }
    int quality() const { return m_fields.quality; }
    int keyframeSeconds() const { return m_fields.keyframeSeconds; }
    bool cursor() const { return m_fields.cursor; }
    int countdown() const { return m_fields.countdown; }
    bool systemAudio() const { return m_fields.systemAudio; }
    const std::optional<QString> &systemAudioDevice() const { return m_fields.systemAudioDevice; }
    bool microphone() const { return m_fields.microphone; }
    const std::optional<QString> &microphoneDevice() const { return m_fields.microphoneDevice; }
    const std::optional<QString> &folder() const { return m_fields.folder; }
    bool hotKeyStartsFullScreen() const { return m_fields.hotKeyStartsFullScreen; }
    bool hotKeyShowsControls() const { return m_fields.hotKeyShowsControls; }
    const std::optional<HotKeyBinding> &overlayHotKey() const { return m_fields.overlayHotKey; }
    const std::optional<HotKeyBinding> &recordHotKey() const { return m_fields.recordHotKey; }
    const std::optional<HotKeyBinding> &pauseHotKey() const { return m_fields.pauseHotKey; }

    // "Original" for 0, "4K (2160p)", "8K (4320p)", otherwise e.g. "1080p".
    static QString outputHeightLabel(int height);

private:
    friend struct RecordingSettingsTable;

    struct Fields
    {
        int outputHeight = 0;
        int fps = 30;
        QString codec = QStringLiteral("auto");
        QString rateControl = QStringLiteral("vbr");
        int bitrateKbps = 0;
        int quality = 70;
        int keyframeSeconds = 2;
        bool cursor = true;
        int countdown = 3;
        bool systemAudio = true;
        std::optional<QString> systemAudioDevice;
        bool microphone = false;
        std::optional<QString> microphoneDevice;
        std::optional<QString> folder;
        bool hotKeyStartsFullScreen = true;
        bool hotKeyShowsControls = false;
        // Alt + X, Ctrl + Alt + R, Ctrl + Alt + P
        std::optional<HotKeyBinding> overlayHotKey =
            HotKeyBinding(plugins::PhysicalKey { 0x0007001B }, { plugins::HotKeyModifier::alt });
        std::optional<HotKeyBinding> recordHotKey =
            HotKeyBinding(plugins::PhysicalKey { 0x00070015 },
                          { plugins::HotKeyModifier::control, plugins::HotKeyModifier::alt });
        std::optional<HotKeyBinding> pauseHotKey =
            HotKeyBinding(plugins::PhysicalKey { 0x00070013 },
                          { plugins::HotKeyModifier::control, plugins::HotKeyModifier::alt });
    };

    explicit RecordingSettings(Fields fields)
        : m_fields(std::move(fields))
    { }

    Fields m_fields;
};

} // namespace pictarra::app
