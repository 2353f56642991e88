// The recording settings panel on its real widget: what each control shows for the settings it
// is given, which one field each change writes, the audio devices, the folder and the shortcuts.
#include "integration/recording_test_support.h"
#include "integration/screen_test_support.h"

#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/toggle_switch.h"
#include "app/controls/recording/recording_panel_parts.h"
#include "app/controls/recording/recording_settings_panel.h"
#include "app/services/recorder_service.h"

#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <stdexcept>

using namespace pictarra;
using namespace pictarra::app;
using pictarra::testing::changedKeys;
using pictarra::testing::openMenu;

namespace {

// Drives the panel through its named child controls and checks both what they show and what
// reaches the settings. A change in a control calls onSettingsChanged, which logs the new
// settings, stores them in `current` and passes them back through update(); the tests then compare
// `current` and the widgets. Each test has to call open() before anything else, since it builds
// the window, the panel and the fake recorder and folder actions. Changes made within one test add
// up, because they all go through the same `current`.
constexpr std::uint32_t kCtrl = 0x700E0, kAlt = 0x700E2, kK = 0x7000E;

// Order within an entry: id, name, output or input, default or not. The default output stands
// second, so showing "Default (Speakers)" takes the flag and not the first place in the list.
const QList<AudioDevice> kDevices {
    { "out-hdmi", "HDMI Output", true, false },
    { "out-speakers", "Speakers", true, true },
    { "in-headset", "Headset Microphone", false, true },
};

// Plays the owner of the settings and the platform behind the panel. The callbacks capture `this`,
// so a test can change their answers, such as pickedFolder, after the panel is built.
class RecordingPanelTest : public ::testing::Test
{
protected:
    // The panel in a window of its own, with the recorder answering `devices` (or failing).
    void open(RecordingSettings settings, std::optional<QList<AudioDevice>> devices = kDevices)
    {
        // Tests read `current` before they change anything, so it has to start equal to what the
        // panel is given.
        current = settings;
        RecordingSettingsPanel::Actions actions {
            .onSettingsChanged =
                [this](const RecordingSettings &s) {
                    // Keeping every report, not just the last, lets a test require that one pick
                    // reports exactly once.
                    reported.push_back(s);
                    // The owner keeps the copy and hands it back, as the settings screen does.
                    current = s;
                    panel->update({ s });
                },
            .listAudioDevices = [devices]() -> QCoro::Task<QList<AudioDevice>> {
                // The co_return below makes this lambda a coroutine, so the exception is held in
                // the task and reaches the panel when it awaits the result, not at the call.
                if (!devices)
                    throw PlatformException(QStringLiteral("bad_args"), std::nullopt);
                co_return *devices;
            },
            .pickFolder = [this](QString start) -> QCoro::Task<std::optional<QString>> {
                // The start folder is logged before the answer is given, so a cancelled pick
                // leaves an entry too.
                folderStarts << start;
                co_return pickedFolder;
            },
            .openFolder = [this](const QString &folder) { opened << folder; },
        };
        // A second open() in the same test destroys the earlier window here, and its panel with
        // it. Control pointers taken before that must not be used afterwards.
        window = std::make_unique<QWidget>();
        window->resize(720, 1400);
        auto *layout = new QVBoxLayout(window.get());
        // Built without a parent; addWidget() below puts it under the window, which then owns it.
        // `panel` stays a plain pointer.
        panel = new RecordingSettingsPanel({ settings }, std::move(actions));
        layout->addWidget(panel);
        window->show();
        // Gives the device list time to arrive and fill the drop-downs. The log is emptied after
        // this, so whatever was reported during opening does not count towards a test.
        settle();
        reported.clear();
    }
    void settle()
    {
        // Handling one event can post another, for example when a coroutine goes on, so a single
        // pass might stop too early. The passes do not wait for timers that are not yet due.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    Dropdown *dropdown(const char *name) const { return panel->findChild<Dropdown *>(name); }
    // isVisibleTo() takes hidden parents up to the panel into account, but not the state of the
    // window itself. A control that is not found counts as not shown.
    bool shown(QWidget *w) const { return w && w->isVisibleTo(panel); }
    bool rowShown(const QString &label) const
    {
        // Rows are found by object name: "Bitrate" looks for "row:Bitrate".
        return shown(panel->findChild<PanelRow *>(QStringLiteral("row:") + label));
    }
    // Picks the item with `label` from the drop-down's menu.
    void pick(const char *name, const QString &label)
    {
        // A failed ASSERT here leaves pick() but not the test that called it, so callers check the
        // outcome themselves.
        Dropdown *d = dropdown(name);
        ASSERT_NE(d, nullptr) << name;
        d->click();
        // Looked up with no event pass after the click, so the menu has to be visible by the time
        // click() returns.
        OptionMenu *menu = openMenu(d);
        ASSERT_NE(menu, nullptr) << name;
        // indexOf() gives -1 for a label the menu lacks, which the next check stops before
        // choose() sees it.
        const int index = int(menu->labels().indexOf(label));
        ASSERT_GE(index, 0) << label.toStdString();
        menu->choose(index);
        settle();
    }

    std::unique_ptr<QWidget> window;
    RecordingSettingsPanel *panel = nullptr;
    RecordingSettings current;
    std::vector<RecordingSettings> reported;
    // Empty stands for a cancelled folder dialog.
    std::optional<QString> pickedFolder;
    QStringList folderStarts;
    QStringList opened;
};

TEST_F(RecordingPanelTest, VideoDropDownsOfferTheirValuesAndWriteOneFieldEach)
{
    open(RecordingSettings());
    struct Case
    {
        const char *control;
        QStringList labels;
        QString shownFirst;
        QString picked;
        QString key;
    };
    // shownFirst is the label for default-constructed settings, and `picked` always differs from
    // it, so each pick is a real change.
    const std::vector<Case> cases {
        { "resolution",
          { "Original (area size)", "1080p", "1440p", "4K (2160p)", "8K (4320p)" },
          "Original (area size)", "8K (4320p)", "outputHeight" },
        { "fps", { "24 fps", "30 fps", "60 fps", "120 fps" }, "30 fps", "120 fps", "fps" },
        { "codec",
          { "Auto — H.264, or H.265 above 4K (recommended)", "H.264 (plays everywhere, up to 4K)",
            "H.265 / HEVC (smaller files, up to 8K)" },
          "Auto — H.264, or H.265 above 4K (recommended)", "H.265 / HEVC (smaller files, up to 8K)",
          "codec" },
        { "bitrate",
          { "Auto (from resolution and fps)", "2.5 Mbps", "5.0 Mbps", "8.0 Mbps", "12.0 Mbps",
            "20.0 Mbps", "35.0 Mbps", "50.0 Mbps", "80.0 Mbps" },
          "Auto (from resolution and fps)", "2.5 Mbps", "bitrateKbps" },
        { "keyframe", { "1 s", "2 s (recommended)", "5 s" }, "2 s (recommended)", "5 s",
          "keyframeSeconds" },
        { "countdown", { "Off", "3 seconds", "5 seconds" }, "3 seconds", "Off", "countdown" },
        { "hotKeyStartsFullScreen", { "Full screen, right away", "Area selection first" },
          "Full screen, right away", "Area selection first", "hotKeyStartsFullScreen" },
    };
    for (const Case &c : cases) {
        Dropdown *d = dropdown(c.control);
        ASSERT_NE(d, nullptr) << c.control;
        EXPECT_EQ(d->labels(), c.labels) << c.control;
        EXPECT_EQ(d->currentLabel(), c.shownFirst) << c.control;
        // Taken anew for each case because the picks add up: by the "fps" case the height is
        // already 4320, and only "fps" may differ.
        const RecordingSettings before = current;
        reported.clear();
        pick(c.control, c.picked);
        ASSERT_EQ(reported.size(), 1u) << c.control;
        EXPECT_EQ(changedKeys(before, current), QStringList { c.key }) << c.control;
        EXPECT_EQ(dropdown(c.control)->currentLabel(), c.picked) << c.control;
    }
    // Checks the stored values behind the labels after all the picks: "2.5 Mbps" is kept as 2500
    // and "Off" as 0.
    EXPECT_EQ(current.outputHeight(), 4320);
    EXPECT_EQ(current.fps(), 120);
    EXPECT_EQ(current.codec(), QStringLiteral("hevc"));
    EXPECT_EQ(current.bitrateKbps(), 2500);
    EXPECT_EQ(current.keyframeSeconds(), 5);
    EXPECT_EQ(current.countdown(), 0);
    EXPECT_FALSE(current.hotKeyStartsFullScreen());
}

TEST_F(RecordingPanelTest, RateControlSwapsBitrateForQualityAndKeepsTheStoredBitrate)
{
    open(RecordingSettings().copyWith({ .bitrateKbps = 6000, .quality = 70 }));
    // 6000 is no choice: "Auto" is shown, 6000 stays.
    EXPECT_EQ(dropdown("bitrate")->currentLabel(), QStringLiteral("Auto (from resolution and fps)"));
    EXPECT_TRUE(rowShown("Bitrate"));
    EXPECT_FALSE(rowShown("Quality"));

    pick("rateControl", QStringLiteral("Quality — constant quality"));
    EXPECT_EQ(current.rateControl(), QStringLiteral("quality"));
    EXPECT_FALSE(rowShown("Bitrate"));
    EXPECT_TRUE(rowShown("Quality"));
    // Hiding the row must not reset the value, or switching back to CBR further down would lose
    // the 6000.
    EXPECT_EQ(current.bitrateKbps(), 6000);

    auto *slider = panel->findChild<QSlider *>("quality");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 70);
    // Must differ from the 70 shown, as a slider signals no change when set to the value it
    // already has.
    slider->setValue(58);
    settle();
    EXPECT_EQ(current.quality(), 58);
    EXPECT_EQ(panel->findChild<StyledText *>("qualityValue")->text(), QStringLiteral("58"));
    // The baseline has the same rate control and bitrate but the default quality. A single
    // differing key shows that swapping the rows and moving the slider touched nothing else.
    EXPECT_EQ(changedKeys(RecordingSettings().copyWith({ .rateControl = QStringLiteral("quality"),
                                                         .bitrateKbps = 6000 }),
                          current),
              QStringList { "quality" });

    pick("rateControl", QStringLiteral("CBR — constant bitrate"));
    EXPECT_TRUE(rowShown("Bitrate"));
    EXPECT_FALSE(rowShown("Quality"));
    EXPECT_EQ(current.bitrateKbps(), 6000);
}

TEST_F(RecordingPanelTest, SwitchesWriteTheirFieldAndHideOrDisableWhatDependsOnThem)
{
    open(RecordingSettings());
    EXPECT_TRUE(rowShown("While it records"));
    EXPECT_EQ(dropdown("hotKeyShowsControls")->labels(),
              (QStringList { "Nothing on screen, lowest load (like NVIDIA)",
                             "Show controls and drawing tools" }));
    pick("hotKeyShowsControls", QStringLiteral("Show controls and drawing tools"));
    EXPECT_TRUE(current.hotKeyShowsControls());
    // "While it records" belongs to a shortcut that starts full screen at once, so choosing the
    // area first removes the row.
    pick("hotKeyStartsFullScreen", QStringLiteral("Area selection first"));
    EXPECT_FALSE(rowShown("While it records"));

    struct Case
    {
        const char *name;
        QString key;
    };
    for (const Case &c : { Case { "cursor", "cursor" }, Case { "systemAudio", "systemAudio" },
                           Case { "microphone", "microphone" } }) {
        const RecordingSettings before = current;
        // A click flips the switch from its default, so the three cases leave computer audio off
        // and the microphone on.
        panel->findChild<ToggleSwitch *>(c.name)->click();
        settle();
        EXPECT_EQ(changedKeys(before, current), QStringList { c.key }) << c.name;
    }
    // Computer audio now off, microphone on: the device lists follow their switches.
    EXPECT_FALSE(dropdown("systemAudioDevice")->isEnabled());
    // Switching off greys the list out but does not hide it, unlike the row above.
    EXPECT_TRUE(shown(dropdown("systemAudioDevice")));
    EXPECT_TRUE(dropdown("microphoneDevice")->isEnabled());
}

TEST_F(RecordingPanelTest, DeviceListsComeFromTheRecorderWithTheDefaultFirst)
{
    // "gone" matches no id in kDevices.
    open(RecordingSettings().copyWith({ .systemAudioDevice = std::optional<QString>("gone") }));
    Dropdown *outputs = dropdown("systemAudioDevice");
    EXPECT_EQ(panel->devices(), kDevices);
    // Outputs keep the recorder's order after the default entry, and Speakers appears twice: once
    // as the default and once as a device of its own. The headset, an input, is left out.
    EXPECT_EQ(outputs->labels(),
              (QStringList { "Default (Speakers)", "HDMI Output", "Speakers" }));
    // A stored device that is gone shows the default and is kept until the user picks.
    EXPECT_EQ(outputs->currentLabel(), QStringLiteral("Default (Speakers)"));
    EXPECT_EQ(current.systemAudioDevice(), QStringLiteral("gone"));

    pick("systemAudioDevice", QStringLiteral("HDMI Output"));
    EXPECT_EQ(current.systemAudioDevice(), QStringLiteral("out-hdmi"));
    EXPECT_EQ(dropdown("systemAudioDevice")->currentLabel(), QStringLiteral("HDMI Output"));
    pick("systemAudioDevice", QStringLiteral("Default (Speakers)"));
    // The default entry stores no id at all, not "out-speakers", the device that is the default at
    // the moment.
    EXPECT_EQ(current.systemAudioDevice(), std::nullopt);

    // The microphone's list: its input devices; disabled while its switch is off.
    Dropdown *inputs = dropdown("microphoneDevice");
    EXPECT_EQ(inputs->labels(), (QStringList { "Default (Headset Microphone)",
                                               "Headset Microphone" }));
    EXPECT_FALSE(inputs->isEnabled());
    EXPECT_FALSE(shown(panel->findChild<StyledText *>("noMicrophone")));
}

TEST_F(RecordingPanelTest, WithoutDevicesOrWithoutADefaultTheListsSaySo)
{
    open(RecordingSettings(), std::nullopt); // the recorder fails
    EXPECT_TRUE(panel->devices().isEmpty());
    EXPECT_EQ(dropdown("systemAudioDevice")->labels(), QStringList { "Default" });
    // With no input device the drop-down gives way to a text, whereas the output list stays with
    // its one "Default" entry.
    EXPECT_FALSE(shown(dropdown("microphoneDevice")));
    auto *none = panel->findChild<StyledText *>("noMicrophone");
    EXPECT_TRUE(shown(none));
    EXPECT_EQ(none->text(), QStringLiteral("No microphone found"));

    // "Line Out" is not flagged as default, so the first entry has no device name in brackets.
    open(RecordingSettings(), QList<AudioDevice> { { "a", "Line Out", true, false } });
    EXPECT_EQ(dropdown("systemAudioDevice")->labels(), (QStringList { "Default", "Line Out" }));
}

TEST_F(RecordingPanelTest, FolderIsShownPickedFromWhereItIsAndCreatedWhenOpened)
{
    QTemporaryDir root;
    // Only the root exists at this point; both "clips" and "2026" below it are still to be
    // created.
    const QString chosen = root.filePath(QStringLiteral("clips/2026"));
    open(RecordingSettings());
    auto *folder = panel->findChild<StyledText *>("folder");
    const QString before = folder->text();
    EXPECT_EQ(before, RecorderService::folderFor(RecordingSettings()));

    pickedFolder = std::nullopt; // cancelled
    panel->findChild<QPushButton *>("changeFolder")->click();
    settle();
    // Cancelling must report nothing, not even unchanged settings.
    EXPECT_TRUE(reported.empty());
    pickedFolder = chosen;
    panel->findChild<QPushButton *>("changeFolder")->click();
    settle();
    // The second dialog starts at `before` as well, because the cancelled one left the folder
    // alone.
    EXPECT_EQ(folderStarts, (QStringList { before, before }));
    EXPECT_EQ(current.folder(), chosen);
    EXPECT_EQ(folder->text(), chosen);

    // Picking a folder stores the path without creating it; the click on "openFolder" does that.
    EXPECT_FALSE(QDir(chosen).exists());
    panel->findChild<QPushButton *>("openFolder")->click();
    // No settle() before this check: the folder has to exist as soon as click() returns.
    EXPECT_TRUE(QDir(chosen).exists());
    EXPECT_EQ(opened, QStringList { chosen });
}

TEST_F(RecordingPanelTest, ShortcutsAreRecordedAndCleared)
{
    open(RecordingSettings());
    auto *pause = panel->findChild<HotKeyControl *>("pauseHotKey");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->pillText(), QStringLiteral("Ctrl + Alt + P"));
    EXPECT_EQ(pause->recordButton()->text(), QStringLiteral("Change"));
    EXPECT_TRUE(pause->clearButton()->isEnabled());
    EXPECT_EQ(pause->clearButton()->toolTip(), QStringLiteral("No shortcut"));

    pause->clearButton()->click();
    settle();
    EXPECT_EQ(current.pauseHotKey(), std::nullopt);
    // Compared with fresh defaults, so clearing may change the pause shortcut and nothing else.
    EXPECT_EQ(changedKeys(RecordingSettings(), current), QStringList { "pauseHotKey" });
    EXPECT_EQ(pause->pillText(), QStringLiteral("None"));
    EXPECT_EQ(pause->recordButton()->text(), QStringLiteral("Set"));
    EXPECT_FALSE(pause->clearButton()->isEnabled());

    pause->recordButton()->click();
    settle();
    // Searched from the window, as the dialog need not be a child of the panel.
    auto *dialog = window->findChild<ModalDialog *>();
    ASSERT_NE(dialog, nullptr);
    // Ctrl and Alt are passed as the modifiers and K as the key, which gives "Ctrl + Alt + K" and
    // so differs from the default in its last key.
    pictarra::testing::typeShortcut(dialog, { kCtrl, kAlt }, kK);
    settle();
    ASSERT_TRUE(current.pauseHotKey().has_value());
    EXPECT_EQ(current.pauseHotKey()->label(), QStringLiteral("Ctrl + Alt + K"));
    EXPECT_EQ(pause->pillText(), QStringLiteral("Ctrl + Alt + K"));
    EXPECT_EQ(pause->recordButton()->text(), QStringLiteral("Change"));
}

} // namespace
