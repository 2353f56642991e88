#pragma once

#include "app/models/audio_device.h"
#include "app/models/recording_settings.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QSlider;

namespace pictarra::app {

class Dropdown;
class HotKeyControl;
class PanelCard;
class PanelRow;
class StyledText;
class ToggleSwitch;

// The editor of every recording setting: output folder, video, audio and the three recording
// shortcuts. It edits the given settings without owning them: each control hands a copy with
// its one field replaced to `onSettingsChanged`, and the owner gives the panel the new value
// back through `update`. It asks for the audio devices once, when it is made.
class RecordingSettingsPanel : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        RecordingSettings settings;
    };
    struct Actions
    {
        std::function<void(const RecordingSettings &)> onSettingsChanged;
        // The recorder's audio devices; none given (or a failure): no devices.
        std::function<QCoro::Task<QList<AudioDevice>>()> listAudioDevices;
        // The desktop's folder picker starting in the given folder; none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QString start)> pickFolder;
        // Shows an existing folder in the desktop's file manager.
        std::function<void(const QString &folder)> openFolder;
    };

    RecordingSettingsPanel(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

    const RecordingSettings &settings() const { return m_inputs.settings; }
    // Empty until the recorder has answered.
    const QList<AudioDevice> &devices() const { return m_devices; }
    // The folder shown and opened: the settings' folder, else the default recordings folder.
    QString folder() const;

    QCoro::Task<> pickFolder();
    // Creates the folder with its parents and shows it.
    void openFolder();
    // Opens the shortcut recorder; a recorded key goes to `apply` as a binding.
    QCoro::Task<> recordHotKey(std::function<void(const HotKeyBinding &)> apply);

private:
    QCoro::Task<> loadDevices();
    void change(const RecordingSettings::Changes &changes);
    // Shows the settings (and the devices) in every control.
    void sync();
    QWidget *outputSection();
    QWidget *videoSection();
    QWidget *audioSection();
    QWidget *hotKeySection();
    using HotKeyField = std::optional<std::optional<HotKeyBinding>> RecordingSettings::Changes::*;
    HotKeyControl *hotKeyControl(const QString &name, HotKeyField field);

    Inputs m_inputs;
    Actions m_actions;
    QList<AudioDevice> m_devices;

    StyledText *m_folder = nullptr;
    Dropdown *m_resolution = nullptr;
    Dropdown *m_fps = nullptr;
    Dropdown *m_codec = nullptr;
    Dropdown *m_rateControl = nullptr;
    PanelCard *m_videoCard = nullptr;
    PanelRow *m_qualityRow = nullptr;
    QSlider *m_quality = nullptr;
    StyledText *m_qualityValue = nullptr;
    PanelRow *m_bitrateRow = nullptr;
    Dropdown *m_bitrate = nullptr;
    Dropdown *m_keyframe = nullptr;
    ToggleSwitch *m_cursor = nullptr;
    Dropdown *m_countdown = nullptr;
    ToggleSwitch *m_systemAudio = nullptr;
    Dropdown *m_systemAudioDevice = nullptr;
    ToggleSwitch *m_microphone = nullptr;
    Dropdown *m_microphoneDevice = nullptr;
    StyledText *m_noMicrophone = nullptr;
    HotKeyControl *m_overlayHotKey = nullptr;
    HotKeyControl *m_recordHotKey = nullptr;
    HotKeyControl *m_pauseHotKey = nullptr;
    Dropdown *m_startsFullScreen = nullptr;
    PanelCard *m_hotKeyCard = nullptr;
    PanelRow *m_showsControlsRow = nullptr;
    Dropdown *m_showsControls = nullptr;
};

} // namespace pictarra::app
