// The settings window and the compact preferences, driven through the controller as a user
// would: their controls, the recorder dialog, back and Save.
#include "integration/screen_test_support.h"

#include "app/controls/chrome/toggle_switch.h"
#include "app/recording_available.h"
#include "app/screens/windows/mac_preferences_screen.h"
#include "app/screens/windows/settings_parts.h"
#include "app/screens/windows/settings_rows.h"
#include "app/screens/windows/settings_screen.h"
#include "app/theme/theme_mode.h"

#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

using namespace pictarra;
using namespace pictarra::testing;
using app::View;

namespace {

// sendKey looks these usages up with keyByUsage. typeShortcut turns only 0x700E0 to 0x700E3 into
// held modifiers, so another usage put in its modifier list would be pressed but not held for the
// key.
constexpr std::uint32_t kCtrl = 0x700E0, kAlt = 0x700E2, kK = 0x7000E, kF9 = 0x70042;

class SettingsWindow : public ScreenFixture
{
protected:
    // Needs start() first. The result is null when another kind of screen is shown, and it has to
    // be fetched again after leaving and reopening the window.
    app::SettingsScreen *open()
    {
        home->openWindow(View::settings);
        settle();
        return qobject_cast<app::SettingsScreen *>(home->currentScreen());
    }
    // Finds the radio by its object name, so an unknown id gives null. Unlike control(), it does
    // not check for a current screen, so a window must be open.
    QRadioButton *radio(const QString &id) const
    {
        return home->currentScreen()->findChild<QRadioButton *>(QStringLiteral("preset:") + id);
    }
    // Goes by the presetId property of the first checked radio. "(none)" can't be mistaken for an
    // id, which keeps a failed comparison readable.
    QString checkedPreset() const
    {
        for (QRadioButton *r : home->currentScreen()->findChildren<QRadioButton *>()) {
            if (r->isChecked())
                return r->property("presetId").toString();
        }
        return QStringLiteral("(none)");
    }
    // Changes everything the three tabs offer, the theme first.
    void changeEverything()
    {
        // This only shows as a change if the saved theme isn't dark, so callers that check the
        // theme write "light" first.
        click("theme:Dark");
        radio(QStringLiteral("f9"))->click();
        settle();
        click("tab:After capture");
        // These clicks flip the switches rather than set them. Auto copy starts on and auto upload
        // off, so the draft ends with false and true, and a second call would flip both back.
        control<app::SwitchRow>("autoCopy")->toggle()->click();
        control<app::SwitchRow>("autoUpload")->toggle()->click();
        // The fake picker answers from this field, so the folder must be in place before the
        // button is clicked.
        fake.fileSelector.folder = QStringLiteral("/home/ada/Pictures");
        click("tab:Save folder");
        click("saveFolder");
    }
};

} // namespace

TEST_F(SettingsWindow, OffersExactlyTheTabsOfThisBuildAndSwitchesBetweenThem)
{
    start();
    app::SettingsScreen *screen = open();
    ASSERT_NE(screen, nullptr);
    QStringList labels;
    // Collected in the order the screen offers them, so the comparison below checks the order as
    // well as the set.
    for (app::SettingsTab tab : screen->offeredTabs())
        labels << app::settingsTabLabel(tab);
    // Builds with recording add its tab.
    QStringList expected { "Settings", "After capture", "Save folder" };
    if (app::recordingAvailable)
        expected << "Recording";
    EXPECT_EQ(labels, expected);
    // Counts the chips themselves, which would catch one drawn for a tab that offeredTabs() leaves
    // out, or one missing.
    EXPECT_EQ(screen->findChildren<app::SelectableChip *>(QRegularExpression("^tab:")).size(),
              expected.size());
    EXPECT_EQ(screen->tab(), app::SettingsTab::general);
    // The controls of a tab that isn't chosen can still be found, only hidden, so a null check
    // would tell nothing. isVisibleTo leaves out whether the window itself is on screen.
    EXPECT_TRUE(radio("ctrl_shift_s")->isVisibleTo(screen));
    EXPECT_FALSE(control<app::SwitchRow>("autoCopy")->isVisibleTo(screen));

    click("tab:After capture");
    EXPECT_EQ(screen->tab(), app::SettingsTab::afterCapture);
    EXPECT_FALSE(radio("ctrl_shift_s")->isVisibleTo(screen));
    EXPECT_TRUE(control<app::SwitchRow>("autoCopy")->isVisibleTo(screen));
    click("tab:Save folder");
    EXPECT_EQ(control("saveFolder")->text(), "Ask me every time");
}

TEST_F(SettingsWindow, BackDropsTheDraftAndPutsTheSavedThemeBack)
{
    // Light is written out so that both the dark preview and the way back to light are visible
    // changes.
    writeSettings(R"({"themeMode":"light"})");
    start();
    // Two baselines, the stored settings and those the controller holds. Serialized whole, they
    // show a change in any stored field, not just in the ones this test touches.
    const QByteArray onDisk = settingsOnDisk();
    const QByteArray inForce = f().settings.toJson().serialize();
    app::SettingsScreen *screen = open();
    changeEverything();

    // Previewed at once, stored nowhere.
    EXPECT_EQ(app::themeMode().value(), app::ThemeMode::dark);
    // The preview reaches the window manager as well as the application's own theme, so both are
    // checked here and again after going back.
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::dark);
    EXPECT_EQ(screen->draft().hotKeyPresetId(), "f9");
    EXPECT_FALSE(screen->draft().autoCopyOnCapture());
    EXPECT_TRUE(screen->draft().autoUploadOnCapture());
    EXPECT_EQ(screen->draft().saveDirectory(), QStringLiteral("/home/ada/Pictures"));
    EXPECT_EQ(control("saveFolder")->text(), "/home/ada/Pictures");
    // One entry means the picker opened once, and nullopt that it got no folder to start in, as
    // none had been chosen yet.
    EXPECT_EQ(fake.fileSelector.folderStarts, std::vector<std::optional<QString>> { std::nullopt });
    EXPECT_EQ(f().settings.toJson().serialize(), inForce);
    EXPECT_EQ(settingsOnDisk(), onDisk);

    // Esc is the back button.
    QTest::keyClick(screen, Qt::Key_Escape);
    settle();
    EXPECT_EQ(f().view, View::home);
    EXPECT_EQ(fake.windowManager.size, QSizeF(480, 460));
    EXPECT_EQ(app::themeMode().value(), app::ThemeMode::light);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::light);
    EXPECT_EQ(f().settings.toJson().serialize(), inForce);
    EXPECT_EQ(settingsOnDisk(), onDisk);
    // One registration, still with the old key: choosing F9 in the draft must not register it. The
    // size is asserted because the next line indexes the list.
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    EXPECT_EQ(fake.hotKey.registered[0].hotKey.key.usage, 0x70016u); // still S

    // Opened again, the draft starts over from what is in force.
    screen = open();
    // Compared whole with the settings in force, so a leftover of the dropped draft would show in
    // whichever field it sat.
    EXPECT_EQ(screen->draft().toJson().serialize(), inForce);
    EXPECT_EQ(checkedPreset(), "ctrl_shift_s");
    EXPECT_TRUE(control<app::SwitchRow>("autoCopy")->toggle()->isChecked());
}

TEST_F(SettingsWindow, SaveStoresTheDraftKeepsTheThemeAndReturnsHome)
{
    writeSettings(R"({"themeMode":"light"})");
    start();
    open();
    changeEverything();
    // click() settles before it returns, so the checks below see the finished save.
    click("save");

    EXPECT_EQ(f().view, View::home);
    EXPECT_EQ(app::themeMode().value(), app::ThemeMode::dark);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::dark);
    // Loaded afresh from the service, so these values come from what was stored and not from the
    // draft or the controller.
    const app::AppSettings saved = settingsService.load();
    EXPECT_EQ(saved.themeMode(), app::ThemeMode::dark);
    EXPECT_EQ(saved.hotKeyPresetId(), "f9");
    EXPECT_FALSE(saved.autoCopyOnCapture());
    EXPECT_TRUE(saved.autoUploadOnCapture());
    EXPECT_EQ(saved.saveDirectory(), QStringLiteral("/home/ada/Pictures"));
    // The controller must hold the same settings as the store, or a later save built on its copy
    // would bring old values back.
    EXPECT_EQ(f().settings.toJson().serialize(), saved.toJson().serialize());
    // Still a single entry: F9 has taken the place of the former shortcut instead of joining it.
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    EXPECT_EQ(fake.hotKey.registered[0].hotKey.key.usage, kF9);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(SettingsWindow, CancelledFolderPickerChangesNothing)
{
    start();
    app::SettingsScreen *screen = open();
    click("tab:Save folder");
    // nullopt is the answer of a picker closed without a choice. The draft must keep "no folder"
    // as nullopt too, which the button shows as asking every time.
    fake.fileSelector.folder = std::nullopt;
    click("saveFolder");
    EXPECT_EQ(screen->draft().saveDirectory(), std::nullopt);
    EXPECT_EQ(control("saveFolder")->text(), "Ask me every time");
}

TEST_F(SettingsWindow, TheCustomRowNeedsARecordedKey)
{
    start();
    app::SettingsScreen *screen = open();
    QRadioButton *custom = radio("custom");
    auto *record = control<QPushButton>("recordCustom");
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(custom->text(), "Custom…");
    EXPECT_FALSE(custom->isEnabled());
    EXPECT_EQ(record->text(), "Record");
    // Sent as a mouse event, which a disabled radio ignores, so the preset stays as it was.
    QTest::mouseClick(custom, Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->draft().hotKeyPresetId(), "ctrl_shift_s");

    // A dismissed recorder changes nothing.
    record->click();
    settle();
    ASSERT_NE(dialog(), nullptr);
    // Esc without modifiers closes the recorder instead of being recorded as the shortcut.
    typeShortcut(dialog(), {}, 0x70029); // Esc
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(screen->draft().hotKeyPresetId(), "ctrl_shift_s");
    EXPECT_FALSE(custom->isEnabled());

    record->click();
    settle();
    // Sends Ctrl with nothing held, Alt with Ctrl held, then K with both. No key is released, so
    // the recorder has to finish on the press of K.
    typeShortcut(dialog(), { kCtrl, kAlt }, kK);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(custom->isEnabled());
    EXPECT_TRUE(custom->isChecked());
    EXPECT_EQ(custom->text(), "Ctrl + Alt + K");
    EXPECT_EQ(record->text(), "Change");
    EXPECT_EQ(screen->draft().hotKeyPresetId(), "custom");
    EXPECT_EQ(screen->draft().customHotKeyUsage(), std::int64_t(kK));
    // The draft keeps modifiers as names, while the registration checked after Save holds them as
    // enum values.
    EXPECT_EQ(screen->draft().customHotKeyModifiers(), (QStringList { "control", "alt" }));

    // Another preset, then the custom one again: it can be chosen now.
    radio("f10")->click();
    settle();
    EXPECT_EQ(screen->draft().hotKeyPresetId(), "f10");
    // The same click that did nothing earlier works now, as the recorded key stays in the draft
    // while F10 is chosen.
    QTest::mouseClick(custom, Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->draft().hotKeyPresetId(), "custom");

    click("save");
    // Until Save the recorded shortcut lived in the draft alone. This checks that its key and
    // modifiers reach the registration.
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    const plugins::HotKey &registered = fake.hotKey.registered[0].hotKey;
    EXPECT_EQ(registered.key.usage, kK);
    EXPECT_EQ(registered.modifiers,
              (std::vector { plugins::HotKeyModifier::control, plugins::HotKeyModifier::alt }));
    EXPECT_EQ(settingsService.load().customHotKeyModifiers(), (QStringList { "control", "alt" }));
}

TEST_F(SettingsWindow, ARecordedShortcutAnotherProgramHoldsIsWarnedAboutOnceSaved)
{
    start();
    open();
    click("recordCustom");
    // A failed ASSERT inside typeShortcut or click returns from that helper only, and the test
    // runs on, so look at the first failure reported.
    typeShortcut(dialog(), { kCtrl, kAlt }, kK);
    settle();
    // Set after start(), because a shortcut already taken at startup brings up a dialog of its
    // own, and before Save, which registers the new one.
    fake.hotKey.taken = true; // another program takes it meanwhile
    click("save");
    EXPECT_FALSE(f().hotKeyActive);
    // The warning comes after the save has gone through: the window is already back home while the
    // dialog names the shortcut that was refused.
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->title(), "Shortcut unavailable");
    EXPECT_EQ(dialog()->text(),
              "Ctrl + Alt + K (screenshot) is already used by another program, so Pictarra can't "
              "respond to it. Pick a different shortcut — the tray icon still works meanwhile.");
    // The home window behind shows it as taken.
    EXPECT_EQ(f().view, View::home);
}

TEST_F(SettingsWindow, TheCompactPreferencesAreReachedFromHere)
{
    writeSettings(R"({"themeMode":"light"})");
    start();
    open();
    click("theme:Dark");
    click("openPreferences");
    EXPECT_EQ(f().view, View::preferences);
    EXPECT_EQ(fake.windowManager.size, QSizeF(460, 250));
    // Leaving drops the draft like back does.
    EXPECT_EQ(app::themeMode().value(), app::ThemeMode::light);
    // The dark preview must not have reached the store on the way to the other window.
    EXPECT_EQ(settingsService.load().themeMode(), app::ThemeMode::light);
}

TEST_F(SettingsWindow, PreferencesSaveEveryChangeAtOnce)
{
    start();
    home->openWindow(View::preferences);
    settle();
    auto *screen = home->currentScreen();
    // tabOrder skips disabled widgets, so "clearShortcut" is listed only while there is a shortcut
    // to clear.
    EXPECT_EQ(tabOrder(screen),
              (QStringList { "back", "shortcutField", "clearShortcut", "switch" }));
    auto *field = control<app::ShortcutField>("shortcutField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->shownText(), "Ctrl + Shift + S");
    EXPECT_FALSE(field->showsPlaceholder());
    EXPECT_TRUE(control("clearShortcut")->isEnabled());

    click("clearShortcut");
    // No shortcut is stored as a preset of its own, "none", and without any Save click. The former
    // registration goes with it.
    EXPECT_EQ(settingsService.load().hotKeyPresetId(), "none");
    EXPECT_TRUE(fake.hotKey.registered.empty());
    EXPECT_EQ(field->shownText(), "Click to record");
    EXPECT_TRUE(field->showsPlaceholder());
    EXPECT_FALSE(control("clearShortcut")->isEnabled());

    // Enter on the field opens the recorder, as a click does.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // An empty modifier list is allowed: F9 alone is a full shortcut. A recorded key is stored as
    // "custom" even though the settings window has an F9 preset.
    typeShortcut(dialog(), {}, kF9);
    settle();
    const app::AppSettings saved = settingsService.load();
    EXPECT_EQ(saved.hotKeyPresetId(), "custom");
    EXPECT_EQ(saved.customHotKeyUsage(), std::int64_t(kF9));
    EXPECT_TRUE(saved.customHotKeyModifiers().isEmpty());
    EXPECT_EQ(field->shownText(), "F9");
    EXPECT_TRUE(control("clearShortcut")->isEnabled());
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    EXPECT_EQ(fake.hotKey.registered[0].hotKey.key.usage, kF9);

    auto *downscale = control<app::SwitchRow>("downscaleRetina")->toggle();
    EXPECT_TRUE(downscale->isChecked());
    // Space flips the focused switch, and the change is in the store as soon as events have run.
    QTest::keyClick(downscale, Qt::Key_Space);
    settle();
    EXPECT_FALSE(settingsService.load().downscaleRetina());
    EXPECT_FALSE(downscale->isChecked());

    QTest::keyClick(screen, Qt::Key_Escape);
    settle();
    EXPECT_EQ(f().view, View::home);
}
