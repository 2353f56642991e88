#pragma once

#include "app/models/app_settings.h"
#include "app/models/audio_device.h"
#include "app/screens/windows/window_screen.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

namespace pictarra::app {

class StyledText;

class ChevronRow;
class OptionRadio;
class RecordingSettingsPanel;
class ScrollList;
class SwitchRow;
class TabBar;
class ThemeSelector;

enum class SettingsTab { general, afterCapture, saveFolder, recording };

// The settings window. Edits a draft of the settings across its tabs and hands it over only on
// "Save"; back drops it. The theme choice is previewed at once.
class SettingsScreen : public WindowScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        AppSettings settings;
        // Whether the "Recording" tab is offered.
        bool recordingTab = false;
        // Whether the session starts Pictarra, as the desktop's autostart entry says; none where
        // there is no such entry to offer.
        std::optional<bool> startAtLogin;
        // What the desktop reports as the trigger of the capture shortcut, where the desktop
        // takes the key (and the user changes it there); empty elsewhere.
        QString desktopTrigger = {};
        // The tab to start on, by name ("recording"); none or a tab not offered: the first.
        std::optional<QString> tab;
    };
    struct Actions
    {
        std::function<void(const AppSettings &)> onSave;
        // Puts the theme of the settings in force back and returns to the home view.
        std::function<void()> onClose;
        std::function<void(ThemeMode)> onPreviewTheme;
        // The desktop's folder picker; none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>()> onPickFolder;
        // Leaves for the compact preferences; the draft is dropped as by back.
        std::function<void()> onOpenPreferences;
        // Writes or removes the autostart entry; called on "Save" when the switch changed.
        std::function<void(bool)> onStartAtLogin;
        // The recording tab's: the recorder's audio devices, the folder picker starting in a
        // folder, and showing a folder in the file manager.
        std::function<QCoro::Task<QList<AudioDevice>>()> onListAudioDevices;
        std::function<QCoro::Task<std::optional<QString>>(QString start)> onPickFolderFrom;
        std::function<void(const QString &folder)> onOpenFolder;
    };

    SettingsScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

    const AppSettings &draft() const { return m_draft; }
    // The start-at-login switch as the user left it; none where it is not offered.
    std::optional<bool> startAtLoginDraft() const;
    SettingsTab tab() const { return m_tab; }
    QList<SettingsTab> offeredTabs() const { return m_tabs; }

    void showTab(SettingsTab tab);
    void pickTheme(ThemeMode mode);
    QCoro::Task<> pickSaveDirectory();
    QCoro::Task<> recordCustomHotKey();
    void save();

private:
    QWidget *generalTab();
    QWidget *afterCaptureTab();
    QWidget *saveFolderTab();
    QWidget *recordingTab();
    QWidget *pageFor(SettingsTab tab);
    // Shows the draft in every control built so far.
    void sync();
    void setDraft(AppSettings draft);

    Inputs m_inputs;
    Actions m_actions;
    AppSettings m_draft;
    // Set once the user flips the switch; until then it shows the entry's state.
    std::optional<bool> m_startAtLogin;
    SettingsTab m_tab = SettingsTab::general;
    QList<SettingsTab> m_tabs;
    QList<QWidget *> m_pages;
    TabBar *m_tabBar = nullptr;
    ScrollList *m_list = nullptr;
    QWidget *m_back = nullptr;
    QWidget *m_save = nullptr;

    ThemeSelector *m_themeSelector = nullptr;
    QButtonGroup *m_hotKeys = nullptr;
    OptionRadio *m_customRadio = nullptr;
    QPushButton *m_recordButton = nullptr;
    SwitchRow *m_startAtLoginRow = nullptr;
    StyledText *m_desktopTrigger = nullptr;
    SwitchRow *m_autoCopy = nullptr;
    SwitchRow *m_autoUpload = nullptr;
    ChevronRow *m_folderRow = nullptr;
    RecordingSettingsPanel *m_recordingPanel = nullptr;
};

QString settingsTabLabel(SettingsTab tab);

} // namespace pictarra::app
