/*
 * Drives the home window's controller through start-up, shortcuts, tray, settings, theme and
 * recording against fake platform services, and checks the state it leaves behind. A test first
 * sets up the fakes or the settings file, then calls start(), because start-up already reads them.
 * Actions then go through the home widget, its buttons or the fakes' own events, and settle() lets
 * the queued work finish before anything is checked. The results are read in three places: the
 * controller's fields through f(), the fakes' records, and any dialog found under the home widget.
 */
#include "integration/home_fixture.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/controls/chrome/styled_text.h"
#include "app/recording_available.h"
#include "app/theme/theme_mode.h"
#include "engine/method_call.h"
#include "engine/method_result.h"
#include "plugins/x11_platform.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace pictarra;
using namespace pictarra::testing;
using app::View;

namespace {

// Adds nothing to the fixture; it gives these tests their own suite name.
class HomeController : public HomeFixture
{
};

// Searches the whole widget tree below home and returns null when no dialog is open, so the tests
// use it both to reach a dialog and to prove there is none.
app::ModalDialog *dialogOf(QWidget *home)
{
    return home->findChild<app::ModalDialog *>();
}

} // namespace

TEST_F(HomeController, StartsIntoTheTrayWithTheShortcutRegistered)
{
    start();
    // With closing prevented, a close request reaches the controller, which can hide the window
    // instead of letting the program end.
    EXPECT_TRUE(fake.windowManager.preventClose);
    EXPECT_FALSE(fake.windowManager.visible);
    // The count also rules out a window that was shown for a moment and hidden again.
    EXPECT_EQ(fake.windowManager.showCount, 0);
    EXPECT_EQ(f().view, View::home);
    EXPECT_FALSE(f().windowShown);
    EXPECT_TRUE(f().hotKeyActive);
    EXPECT_TRUE(f().unavailableHotKeys.isEmpty());
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    EXPECT_EQ(fake.hotKey.registered[0].hotKey.key.usage, 0x70016u); // S
    EXPECT_EQ(fake.tray.toolTip, "Pictarra");
    EXPECT_EQ(fake.tray.icon, "tray_icon.png");
    EXPECT_EQ(dialogOf(home), nullptr);

    QStringList labels;
    // Turns each menu entry into one string, so a single comparison covers order, keys, labels and
    // the place of the separator.
    for (const auto &item : fake.tray.menu)
        labels << (item.separator ? QStringLiteral("-") : item.key + "=" + item.label);
    EXPECT_EQ(labels,
              (QStringList { "sign_in=Sign In…", "-", "capture=Take a screenshot",
                             "options=Options…", "about=About…", "help=Help", "exit=Exit" }));
}

TEST_F(HomeController, TakenShortcutOpensHomeWithTheWarning)
{
    // Set before start(), since the shortcut is probed and registered during start-up.
    fake.hotKey.taken = true;
    start();
    EXPECT_TRUE(fake.windowManager.visible);
    EXPECT_EQ(f().view, View::home);
    EXPECT_EQ(fake.windowManager.size, QSizeF(480, 460));
    EXPECT_FALSE(f().hotKeyActive);
    // A combination found to be taken is not registered at all, and the window opens to explain
    // why.
    EXPECT_TRUE(fake.hotKey.registered.empty());
    auto *dialog = dialogOf(home);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Shortcut unavailable");
    EXPECT_EQ(dialog->windowTitle(), "Shortcut unavailable");
    EXPECT_EQ(dialog->text(),
              "Ctrl + Shift + S (screenshot) is already used by another program, so Pictarra "
              "can't respond to it. Pick a different shortcut — the tray icon still works "
              "meanwhile.");
    ASSERT_NE(dialog->dismissButton(), nullptr);
    ASSERT_NE(dialog->confirmButton(), nullptr);
    EXPECT_EQ(dialog->dismissButton()->text(), "Later");
    EXPECT_EQ(dialog->confirmButton()->text(), "Change shortcut");

    // "Later" leaves the home window open.
    dialog->findChild<QPushButton *>("dismiss")->click();
    settle();
    EXPECT_EQ(dialogOf(home), nullptr);
    EXPECT_EQ(f().view, View::home);
    EXPECT_TRUE(fake.windowManager.visible);
}

// The other answer to the same warning: it leads to the settings view, and the window takes on
// that view's size.
TEST_F(HomeController, ChangeShortcutAnswerOpensTheSettings)
{
    fake.hotKey.taken = true;
    start();
    dialogOf(home)->findChild<QPushButton *>("confirm")->click();
    settle();
    EXPECT_EQ(f().view, View::settings);
    EXPECT_EQ(fake.windowManager.size, QSizeF(720, 640));
}

TEST_F(HomeController, NothingBehindTheWarningReactsAndAClickThereIsNoAnswer)
{
    fake.hotKey.taken = true;
    start();
    home->show(); // the fake window manager leaves the real widget alone
    settle();
    const QStringList homeActions { "capture", "changeShortcut", "about",
                                    "profile", "minimize",       "quit" };
    // Each press reaches a real button of the home screen behind the dialog: directly, and the
    // way the window system delivers it (to the window, at the button's place).
    for (const bool throughTheWindow : { false, true }) {
        // Six buttons pressed in two ways make twelve clicks, and each one closes the dialog, so
        // it has to be brought back before the next.
        for (const QString &label : homeActions) {
            SCOPED_TRACE((throughTheWindow ? "window: " : "widget: ") + label.toStdString());
            if (!dialogOf(home)) {
                home->saveSettings(f().settings); // still taken: warns again
                settle();
            }
            ASSERT_NE(dialogOf(home), nullptr);
            // Looked up afresh on each pass, since saving may have replaced the screen and its
            // buttons.
            auto *button = home->currentScreen()->findChild<QAbstractButton *>(label);
            ASSERT_NE(button, nullptr);
            if (throughTheWindow) {
                const QPoint at = button->mapTo(home, button->rect().center());
                // Sent to the native window, so Qt itself decides which widget gets the click, as
                // with a real mouse.
                QTest::mouseClick(home->windowHandle(), Qt::LeftButton, {}, at);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            settle();
            EXPECT_EQ(dialogOf(home), nullptr) << "a click outside the dialog ends it";
            // The checks below cover what the six buttons would have done: another view, a grab,
            // an exit, a hidden window or another size.
            EXPECT_EQ(f().view, View::home);
            EXPECT_TRUE(fake.grabber.grabs.empty());
            EXPECT_TRUE(exitCodes.empty());
            EXPECT_TRUE(fake.windowManager.visible);
            EXPECT_EQ(fake.windowManager.size, QSizeF(480, 460));
        }
    }

    // Keys meant for the window behind go nowhere and leave the dialog open; Esc in the dialog
    // ends it without an answer.
    home->saveSettings(f().settings);
    settle();
    auto *dialog = dialogOf(home);
    ASSERT_NE(dialog, nullptr);
    auto *capture = home->currentScreen()->findChild<QAbstractButton *>("capture");
    QTest::keyClick(capture, Qt::Key_Space);
    settle();
    // The same dialog object must still be there, not a new one opened in its place.
    EXPECT_EQ(dialogOf(home), dialog);
    EXPECT_TRUE(fake.grabber.grabs.empty());
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialogOf(home), nullptr);
    EXPECT_EQ(f().view, View::home);
}

// Being refused at registration must end in the same state as being found taken by the probe:
// inactive, listed by name, window open and warning shown.
TEST_F(HomeController, AShortcutTheServerRefusesCountsAsTakenAndWarns)
{
    // The probe finds the combination free, then the grab itself is refused.
    fake.hotKey.refuseRegistration = true;
    start();
    EXPECT_FALSE(f().hotKeyActive);
    EXPECT_TRUE(fake.hotKey.registered.empty());
    EXPECT_EQ(f().unavailableHotKeys, QStringList { "Ctrl + Shift + S (screenshot)" });
    EXPECT_TRUE(fake.windowManager.visible);
    EXPECT_EQ(f().view, View::home);
    auto *dialog = dialogOf(home);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Shortcut unavailable");

    // After a save the same way.
    dialog->answer(std::nullopt);
    settle();
    home->saveSettings(f().settings.copyWith({ .hotKeyPresetId = QStringLiteral("f9") }));
    settle();
    EXPECT_FALSE(f().hotKeyActive);
    // The list holds the newly chosen shortcut alone; the earlier one must not linger in it.
    EXPECT_EQ(f().unavailableHotKeys, QStringList { "F9 (screenshot)" });
    EXPECT_NE(dialogOf(home), nullptr);
}

TEST_F(HomeController, AFailedSaveKeepsTheSettingsOnDiskAndSaysWhy)
{
    writeSettings(R"({"themeMode":"light","displayName":"Ada"})");
    start();
    // Serialised once as the reference, then compared with both the settings in memory and those
    // loaded again from disk after each failed save.
    const QByteArray onDisk = f().settings.toJson().serialize();
    // The hook throws just before the settings file would be replaced, so the old file stays as it
    // is. Its text has to reach the dialog, which is checked below.
    settingsService.setBeforeReplaceHookForTesting(
        [] { throw std::runtime_error("No space left on device"); });

    // Each entry is a different way into saving. The lambdas read the current settings when they
    // are called, not when the table is built.
    const struct
    {
        const char *name;
        std::function<void()> save;
    } cases[] = {
        { "the settings screen's Save",
          [&] {
              home->openWindow(View::settings);
              settle();
              // Choosing Dark takes effect as a preview before Save is pressed, so in this case
              // the failure also has to bring the light theme back.
              home->currentScreen()->findChild<QAbstractButton *>("theme:Dark")->click();
              settle();
              home->currentScreen()->findChild<QAbstractButton *>("save")->click();
          } },
        { "saveSettings",
          [&] {
              home->saveSettings(f().settings.copyWith({
                  .themeMode = app::ThemeMode::dark,
                  .hotKeyPresetId = QStringLiteral("f9"),
              }));
          } },
        { "renameProfile", [&] { home->renameProfile(QStringLiteral("Grace")); } },
        { "saveRecordingSettings",
          [&] { home->saveRecordingSettings(f().settings.recording().copyWith({ .fps = 60 })); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.save();
        settle();
        EXPECT_EQ(f().settings.toJson().serialize(), onDisk);
        EXPECT_EQ(settingsService.load().toJson().serialize(), onDisk);
        EXPECT_EQ(app::themeMode().value(), app::ThemeMode::light);
        EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::light);
        ASSERT_EQ(fake.hotKey.registered.size(), 1u);
        EXPECT_EQ(fake.hotKey.registered[0].hotKey.key.usage, 0x70016u); // still S, not F9
        auto *dialog = dialogOf(home);
        ASSERT_NE(dialog, nullptr);
        const auto *text = dialog->findChild<QLabel *>("dialogText");
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().startsWith("Couldn't save settings: "))
            << text->text().toStdString();
        EXPECT_TRUE(text->text().contains("No space left on device"));
        // Closes the message so that the next case starts without a dialog and cannot mistake this
        // one for its own.
        dialog->answer(true);
        settle();
        EXPECT_EQ(dialogOf(home), nullptr);
    }

    settingsService.setBeforeReplaceHookForTesting({});
    // Once the hook is cleared, the same rename that failed above goes through, so a failed save
    // does not block later ones.
    home->renameProfile(QStringLiteral("Grace"));
    settle();
    EXPECT_EQ(settingsService.load().displayName(), "Grace");
    EXPECT_EQ(dialogOf(home), nullptr);
}

TEST_F(HomeController, WarningGoesAwayWithTheWindow)
{
    fake.hotKey.taken = true;
    start();
    ASSERT_NE(dialogOf(home), nullptr);
    home->show(); // the fake window manager leaves the real widget alone
    settle();
    // The fake records the request but does not touch the real widget, so the test hides the
    // widget itself afterwards.
    fake.windowManager.requestClose();
    home->hide(); // as the real window manager does
    settle();
    EXPECT_EQ(dialogOf(home), nullptr);
}

// Needs no running controller, as the text is built from the list alone. Two names are joined by a
// comma and take "are" and "them", where the single shortcut in the earlier test takes "is" and
// "it".
TEST_F(HomeController, WarningTextNamesEveryTakenShortcut)
{
    EXPECT_EQ(app::FramewellHomeState::unavailableText({ "F9 (screenshot)", "Alt + X (overlay)" }),
              "F9 (screenshot), Alt + X (overlay) are already used by another program, so "
              "Pictarra can't respond to them. Pick a different shortcut — the tray icon still "
              "works meanwhile.");
}

TEST_F(HomeController, WithoutAnXDisplayTheShortcutIsLeftOutAndExplainedOnce)
{
    // The real X11 back ends, on a display platform that is not X11; a desktop that is not GNOME.
    ASSERT_NE(QGuiApplication::platformName(), "xcb");
    const auto hotKey = plugins::createGlobalHotKey();
    const auto probe = plugins::createHotKeyProbe();
    // Replaces the fakes for this test, so start() works with the real classes.
    platform.hotKey = hotKey.get();
    platform.hotKeyProbe = probe.get();
    // With no way to add a shortcut for the user, the notice can only explain, which is why it has
    // a single OK button.
    fake.desktopShortcuts.canAdd = false;
    start();
    EXPECT_FALSE(f().hotKeyActive);
    // A shortcut that cannot be registered here is inactive but not taken, so it must not appear
    // in the list of unavailable ones.
    EXPECT_TRUE(f().unavailableHotKeys.isEmpty());
    auto *notice = dialogOf(home);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->windowTitle(), "Shortcut unavailable");
    EXPECT_EQ(notice->text(),
              "This desktop doesn't let programs set their own shortcuts, so to take a "
              "screenshot with Ctrl + Shift + S, add a custom shortcut that runs \"pictarra "
              "--capture\" in your desktop's keyboard settings.");
    EXPECT_EQ(notice->dismissButton(), nullptr);
    ASSERT_NE(notice->confirmButton(), nullptr);
    EXPECT_EQ(notice->confirmButton()->text(), "OK");
    notice->answer(true);
    settle();
    EXPECT_TRUE(fake.desktopShortcuts.added.empty());

    // Saving the settings again says nothing more, and neither does the next start.
    home->saveSettings(f().settings.copyWith({ .hotKeyPresetId = QStringLiteral("f9") }));
    settle();
    EXPECT_EQ(dialogOf(home), nullptr);
    // Ends the first run. The next start() works with the same settings folder, so the notice must
    // stay away because of what the first run stored there.
    delete home;
    fake.windowManager.visible = false;
    start();
    EXPECT_EQ(dialogOf(home), nullptr);
    EXPECT_FALSE(fake.windowManager.visible);
    EXPECT_FALSE(f().hotKeyActive);
}

TEST_F(HomeController, OnGnomeTheShortcutIsAddedToTheDesktopOnlyWhenTheUserAsks)
{
    fake.hotKey.available = false;
    struct Case
    {
        const char *name;
        // Three outcomes: true for the confirming button, false for "Later", and no value for a
        // dialog closed without an answer.
        std::optional<bool> answer;
        QString failure;
        const char *result; // title of the dialog that follows; none when nothing is written
    };
    const Case cases[] = {
        { "later", false, {}, nullptr },
        { "clicked outside", std::nullopt, {}, nullptr },
        { "added", true, {}, "Shortcut added" },
        { "refused", true, QStringLiteral("GNOME's keyboard settings cannot be written"),
          "Couldn't add the shortcut" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.desktopShortcuts.added.clear();
        fake.desktopShortcuts.failure = c.failure;
        // The notice appears once per settings folder, so the folder is removed to make each case
        // a first start.
        QDir(configDir.filePath(QStringLiteral("data"))).removeRecursively(); // a first start
        start();
        auto *notice = dialogOf(home);
        ASSERT_NE(notice, nullptr);
        ASSERT_NE(notice->dismissButton(), nullptr);
        EXPECT_EQ(notice->dismissButton()->text(), "Later");
        EXPECT_EQ(notice->confirmButton()->text(), "Add shortcut");
        // Nothing may change on the desktop before the answer is given, even though the notice is
        // already open.
        EXPECT_TRUE(fake.desktopShortcuts.added.empty()) << "written before the user answered";
        notice->answer(c.answer);
        settle();
        auto *result = dialogOf(home);
        if (!c.result) {
            EXPECT_EQ(result, nullptr);
            EXPECT_TRUE(fake.desktopShortcuts.added.empty());
        } else {
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->windowTitle(), c.result);
            if (c.failure.isEmpty()) {
                ASSERT_EQ(fake.desktopShortcuts.added.size(), 1u);
                const auto &added = fake.desktopShortcuts.added.front();
                // Only the end of the command is compared, because the path of the program in
                // front of it depends on where the test runs.
                EXPECT_TRUE(added.command.endsWith(" --capture")) << added.command.toStdString();
                EXPECT_EQ(added.trigger.key.usage, 0x70016u); // S, with Ctrl and Shift
                EXPECT_EQ(added.trigger.modifiers.size(), 2u);
                EXPECT_TRUE(result->text().startsWith("Ctrl + Shift + S now takes a screenshot"));
            } else {
                // The reason for the failure is shown as it came, with a full stop added.
                EXPECT_EQ(result->text(), c.failure + ".");
            }
            result->answer(true);
            settle();
        }
        // Each case needs a controller of its own. The pointer is cleared after the delete so that
        // nothing uses the old one, and the fake's visible flag is reset for the next start.
        delete home;
        home = nullptr;
        fake.windowManager.visible = false;
    }
}

TEST_F(HomeController, TheDesktopsTriggerIsShownAndARefusalMarksTheShortcutInactive)
{
    start();
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    // The identifier is what ties the desktop's later answers to this shortcut.
    EXPECT_EQ(fake.hotKey.registered[0].hotKey.identifier, "capture");
    home->openWindow(View::settings);
    settle();
    auto *trigger = home->findChild<app::StyledText *>("desktopTrigger");
    ASSERT_NE(trigger, nullptr);
    // The label exists from the start but stays hidden until the desktop has named a trigger.
    // isVisibleTo() asks whether it would show if home did, which is needed because the fake
    // window manager never shows the real widget.
    EXPECT_FALSE(trigger->isVisibleTo(home));

    fake.hotKey.answer("capture", { .refused = false, .description = "Ctrl+Alt+P" });
    settle();
    // Looked up again, since the answer may have rebuilt the screen and left the earlier pointer
    // dangling.
    trigger = home->findChild<app::StyledText *>("desktopTrigger");
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isVisibleTo(home));
    EXPECT_TRUE(trigger->text().contains("Ctrl+Alt+P")) << trigger->text().toStdString();
    EXPECT_TRUE(f().hotKeyActive);

    // A refusal can follow an earlier acceptance; it must clear the trigger that was shown as well
    // as the active flag.
    fake.hotKey.answer("capture", { .refused = true, .description = {} });
    settle();
    EXPECT_FALSE(f().hotKeyActive);
    EXPECT_TRUE(f().desktopTrigger.isEmpty());
    EXPECT_FALSE(home->findChild<app::StyledText *>("desktopTrigger")->isVisibleTo(home));
}

TEST_F(HomeController, NonePresetRegistersNothingAndNeverWarns)
{
    writeSettings(R"({"hotKeyPresetId":"none"})");
    fake.hotKey.taken = true;
    start();
    EXPECT_TRUE(fake.hotKey.registered.empty());
    EXPECT_EQ(fake.hotKey.probes, 0);
    // With no shortcut chosen nothing can fail, so the flag stays true although nothing is
    // registered. The zero probes show that the taken flag was never even asked for.
    EXPECT_TRUE(f().hotKeyActive);
    EXPECT_FALSE(fake.windowManager.visible);
    EXPECT_EQ(dialogOf(home), nullptr);
}

TEST_F(HomeController, OpenWindowSizesCentresAndShowsEachView)
{
    start();
    const struct
    {
        View view;
        QSizeF size;
    } cases[] = {
        { View::home, { 480, 460 } },        { View::settings, { 720, 640 } },
        { View::preferences, { 460, 250 } }, { View::about, { 480, 460 } },
        { View::help, { 480, 460 } },        { View::profile, { 480, 460 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(app::viewName(c.view));
        // Set to true before each call, so the check below proves that openWindow() puts the
        // window back in the taskbar.
        fake.windowManager.skipTaskbar = true;
        // The counters keep growing across the loop, so each pass compares with the value from
        // just before its own call.
        const int centred = fake.windowManager.centerCount;
        const int focused = fake.windowManager.focusCount;
        home->openWindow(c.view);
        settle();
        EXPECT_EQ(f().view, c.view);
        EXPECT_EQ(fake.windowManager.size, c.size);
        EXPECT_EQ(fake.windowManager.centerCount, centred + 1);
        EXPECT_FALSE(fake.windowManager.skipTaskbar);
        EXPECT_TRUE(fake.windowManager.visible);
        EXPECT_TRUE(f().windowShown);
        EXPECT_EQ(fake.windowManager.focusCount, focused + 1);
        EXPECT_NE(home->currentScreen(), nullptr);
    }
}

TEST_F(HomeController, TrayMenuOpensViewsAndExitQuits)
{
    start();
    fake.tray.clickItem("options");
    settle();
    EXPECT_EQ(f().view, View::settings);
    fake.tray.clickItem("about");
    settle();
    EXPECT_EQ(f().view, View::about);
    fake.tray.clickItem("help");
    settle();
    EXPECT_EQ(f().view, View::help);
    // The "sign_in" entry opens the profile view.
    fake.tray.clickItem("sign_in");
    settle();
    EXPECT_EQ(f().view, View::profile);
    fake.tray.rightClick();
    EXPECT_EQ(fake.tray.popUps, 1);
    EXPECT_TRUE(exitCodes.empty());
    fake.tray.clickItem("exit");
    settle();
    // One exit code, and it is 0, so quitting was asked for exactly once.
    EXPECT_EQ(exitCodes, std::vector<int> { 0 });
}

TEST_F(HomeController, CloseHidesToTheTrayAndKeepsRunning)
{
    start();
    home->openWindow(View::settings);
    settle();
    fake.windowManager.requestClose();
    settle();
    EXPECT_FALSE(fake.windowManager.visible);
    EXPECT_TRUE(fake.windowManager.skipTaskbar);
    // The view goes back to home when the window is hidden, so the settings size cannot be left
    // over by accident when "Options…" is chosen next.
    EXPECT_EQ(f().view, View::home);
    EXPECT_TRUE(exitCodes.empty());
    // The next "Options…" opens the settings at their size again.
    fake.tray.clickItem("options");
    settle();
    EXPECT_EQ(f().view, View::settings);
    EXPECT_EQ(fake.windowManager.size, QSizeF(720, 640));
}

TEST_F(HomeController, CloseIsIgnoredWhileRecording)
{
    start();
    home->openWindow(View::home);
    settle();
    // Sets the view directly, which puts the controller into the recording state without a real
    // recording.
    mutableFields().view = View::recording;
    fake.windowManager.requestClose();
    // Opening another view is refused as well; otherwise the tray menu could replace the recording
    // view.
    home->openWindow(View::settings);
    settle();
    EXPECT_TRUE(fake.windowManager.visible);
    EXPECT_EQ(f().view, View::recording);
}

TEST_F(HomeController, ActivationFocusesWhenShownAndOpensHomeWhenHidden)
{
    start();
    engine::MethodCall activate { "activate", {} };
    std::vector<engine::MethodResult> replies;
    auto reply = [&](engine::MethodResult r) { replies.push_back(r); };

    home->onInstanceCall(activate, reply);
    settle();
    EXPECT_EQ(f().view, View::home);
    EXPECT_TRUE(fake.windowManager.visible);
    // The window was hidden, so the call went through the full opening path, which centres it
    // once.
    EXPECT_EQ(fake.windowManager.centerCount, 1);

    home->openWindow(View::about);
    settle();
    const int focused = fake.windowManager.focusCount;
    home->onInstanceCall(activate, reply);
    settle();
    EXPECT_EQ(f().view, View::about); // only focused, not reopened
    // One centring for the first activation and one for the about view; the second activation must
    // add none.
    EXPECT_EQ(fake.windowManager.centerCount, 2);
    EXPECT_EQ(fake.windowManager.focusCount, focused + 1);

    // An unknown method is answered with success too, so the caller is never left waiting. That
    // makes three replies for three calls.
    home->onInstanceCall({ "somethingElse", {} }, reply);
    ASSERT_EQ(replies.size(), 3u);
    for (const auto &r : replies)
        EXPECT_TRUE(r.isSuccess());
}

TEST_F(HomeController, TrimsOnlyWhenTheWindowStaysHiddenTwoSeconds)
{
    using namespace std::chrono_literals;
    start(); // start-up hides the window once
    ASSERT_TRUE(trimTimer->isActive());
    EXPECT_EQ(trimTimer->delay, 2000ms);
    EXPECT_EQ(trims, 0);
    trimTimer->elapse();
    EXPECT_EQ(trims, 1);

    // Shown again before the delay is over: nothing to trim when it ends.
    home->openWindow(View::home);
    home->hideWindow();
    // The window is visible when the delay ends, so the hide just before it must not lead to a
    // trim.
    home->showWindow();
    trimTimer->elapse();
    EXPECT_EQ(trims, 1);

    // Every hide starts the delay again; one trim when it ends.
    home->hideWindow();
    // Hiding a window that is already hidden still restarts the delay, which the number of starts
    // shows.
    const int starts = trimTimer->starts;
    home->hideWindow();
    EXPECT_EQ(trimTimer->starts, starts + 1);
    EXPECT_EQ(trimTimer->delay, 2000ms);
    trimTimer->elapse();
    EXPECT_EQ(trims, 2);
    // A second run-out without another hide does nothing, so one hide leads to one trim at most.
    trimTimer->elapse();
    EXPECT_EQ(trims, 2);
}

TEST_F(HomeController, ThemePreviewIsUndoneByBack)
{
    writeSettings(R"({"themeMode":"light"})");
    start();
    EXPECT_EQ(app::themeMode().value(), app::ThemeMode::light);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::light);
    home->openWindow(View::settings);
    settle();
    auto *screen = home->currentScreen();
    // The click on the theme takes effect at once, in the application and in the title bar,
    // without anything being saved.
    screen->findChild<QAbstractButton *>("theme:Dark")->click();
    settle();
    EXPECT_EQ(app::themeMode().value(), app::ThemeMode::dark);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::dark);
    // The screen is fetched again rather than reused, as the theme change may have rebuilt it.
    home->currentScreen()->findChild<QAbstractButton *>("back")->click();
    settle();
    EXPECT_EQ(app::themeMode().value(), app::ThemeMode::light);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::light);
    EXPECT_EQ(f().view, View::home);
    EXPECT_EQ(fake.windowManager.size, QSizeF(480, 460));
}

TEST_F(HomeController, TitleBarFollowsTheDesktopOnlyInSystemMode)
{
    start();
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::light);
    fake.appearance.change(plugins::Brightness::dark);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::dark);

    // With a fixed theme chosen, the desktop's report of dark must leave the title bar light.
    home->applyTheme(app::ThemeMode::light);
    fake.appearance.change(plugins::Brightness::dark);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::light);
    // The theme mode is reached through a free function and so is shared beyond this controller;
    // this sets it back to following the desktop.
    home->applyTheme(app::ThemeMode::system);
}

TEST_F(HomeController, SavingSettingsReregistersAndWarns)
{
    start();
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    // Start-up may unregister as well, so the save is measured against this count.
    const int unregistered = fake.hotKey.unregisterAllCount;

    auto f9 = f().settings.copyWith({ .hotKeyPresetId = QStringLiteral("f9") });
    home->saveSettings(f9);
    settle();
    EXPECT_EQ(fake.hotKey.unregisterAllCount, unregistered + 1);
    // The old shortcut is dropped before the new one is added, so F9 stands alone and S no longer
    // reacts.
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    EXPECT_EQ(fake.hotKey.registered[0].hotKey.key.usage, 0x70042u); // F9
    EXPECT_TRUE(f().hotKeyActive);
    EXPECT_EQ(settingsService.load().hotKeyPresetId(), "f9");

    fake.hotKey.taken = true;
    home->saveSettings(f().settings.copyWith({ .hotKeyPresetId = QStringLiteral("ctrl_alt_s") }));
    settle();
    EXPECT_FALSE(f().hotKeyActive);
    EXPECT_EQ(f().unavailableHotKeys, QStringList { "Ctrl + Alt + S (screenshot)" });
    EXPECT_NE(dialogOf(home), nullptr);
    // The window was in the tray until now; the warning has to open it, or nobody would see the
    // dialog.
    EXPECT_TRUE(fake.windowManager.visible);
}

TEST_F(HomeController, MinimiseToTrayHidesAndPrewarms)
{
    start();
    home->openWindow(View::home);
    settle();
    home->minimizeToTray();
    settle();
    EXPECT_FALSE(fake.windowManager.visible);
    EXPECT_TRUE(fake.windowManager.skipTaskbar);
    // Once hidden, the window is already made full screen and loses its title bar, so the capture
    // overlay can appear without that change being seen.
    EXPECT_TRUE(f().overlayPrewarmed);
    EXPECT_TRUE(fake.windowManager.fullScreen);
    EXPECT_EQ(fake.windowManager.titleBarStyle, plugins::TitleBarStyle::hidden);

    // Opening a small window again restores the normal chrome.
    fake.tray.clickItem("about");
    settle();
    EXPECT_FALSE(f().overlayPrewarmed);
    EXPECT_FALSE(fake.windowManager.fullScreen);
    EXPECT_EQ(fake.windowManager.titleBarStyle, plugins::TitleBarStyle::normal);
}

// Without a tray icon the window is the only visible way in, so it opens at start although the
// shortcut works. Closing it still hides it and leaves the program running.
TEST_F(HomeController, WithoutATrayTheHomeWindowOpensAtStart)
{
    fake.tray.available = false;
    start();
    EXPECT_TRUE(fake.windowManager.visible);
    EXPECT_EQ(f().view, View::home);
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    fake.windowManager.requestClose();
    settle();
    EXPECT_FALSE(fake.windowManager.visible);
    EXPECT_EQ(fake.hotKey.registered.size(), 1u); // the shortcut stays active
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(HomeController, DisposeUnregistersEverything)
{
    start();
    // The destructor itself has to release the shortcuts and both kinds of listeners; anything
    // left over would call into a deleted object.
    delete home;
    home = nullptr;
    EXPECT_TRUE(fake.hotKey.registered.empty());
    EXPECT_TRUE(fake.tray.listeners.empty());
    EXPECT_TRUE(fake.windowManager.listeners.empty());
}

TEST_F(HomeController, RecordingIsOfferedOnlyWhereTheBuildOffersIt)
{
    start();
    // The recording shortcuts are registered beside the capture shortcut, or not at all.
    EXPECT_EQ(fake.hotKey.registered.size(), 1u);
    // Either the whole set of three recording shortcuts is registered or none of them, depending
    // on a constant of the build.
    EXPECT_EQ(fake.hotKey.recordingRegistered.size(), app::recordingAvailable ? 3u : 0u);

    home->openWindow(View::home);
    settle();
    auto *record = home->currentScreen()->findChild<QAbstractButton *>("record");
    // In a build without recording the button must not exist at all, and the rest of the test does
    // not apply.
    if (!app::recordingAvailable) {
        EXPECT_EQ(record, nullptr);
        return;
    }
    // "Record" opens the quick overlay.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->text(), "Record");
    record->click();
    // The overlay may be the current view while the grab is still running, so both conditions have
    // to hold before the image is looked at.
    ASSERT_TRUE(waitFor([&] { return f().view == View::overlay && !f().capturing; }));
    EXPECT_TRUE(f().capturedImage.has_value());
}
