#include "integration/home_fixture.h"

#include "app/controls/modal_dialog.h"
#include "app/theme/theme_mode.h"
#include "engine/method_call.h"
#include "engine/method_result.h"

#include <QLabel>
#include <QPushButton>

using namespace pictarra;
using namespace pictarra::testing;
using app::View;

namespace {

class HomeController : public HomeFixture
{
};

app::ModalDialog *dialogOf(QWidget *home)
{
    return home->findChild<app::ModalDialog *>();
}

} // namespace

TEST_F(HomeController, StartsIntoTheTrayWithTheShortcutRegistered)
{
    start();
    EXPECT_TRUE(fake.windowManager.preventClose);
    EXPECT_FALSE(fake.windowManager.visible);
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
    for (const auto &item : fake.tray.menu)
        labels << (item.separator ? QStringLiteral("-") : item.key + "=" + item.label);
    EXPECT_EQ(labels,
              (QStringList { "sign_in=Sign In…", "-", "capture=Take a screenshot",
                             "options=Options…", "about=About…", "help=Help", "exit=Exit" }));
}

TEST_F(HomeController, TakenShortcutOpensHomeWithTheWarning)
{
    fake.hotKey.taken = true;
    start();
    EXPECT_TRUE(fake.windowManager.visible);
    EXPECT_EQ(f().view, View::home);
    EXPECT_EQ(fake.windowManager.size, QSizeF(480, 460));
    EXPECT_FALSE(f().hotKeyActive);
    EXPECT_TRUE(fake.hotKey.registered.empty());
    auto *dialog = dialogOf(home);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->content().title, "Shortcut unavailable");
    EXPECT_EQ(dialog->content().text,
              "Ctrl + Shift + S (screenshot) is already used by another program, so Pictarra "
              "can't respond to it. Pick a different shortcut — the tray icon still works "
              "meanwhile.");
    EXPECT_EQ(dialog->content().dismissLabel, "Later");
    EXPECT_EQ(dialog->content().confirmLabel, "Change shortcut");

    // "Later" leaves the home window open.
    dialog->findChild<QPushButton *>("dismiss")->click();
    settle();
    EXPECT_EQ(dialogOf(home), nullptr);
    EXPECT_EQ(f().view, View::home);
    EXPECT_TRUE(fake.windowManager.visible);
}

TEST_F(HomeController, ChangeShortcutAnswerOpensTheSettings)
{
    fake.hotKey.taken = true;
    start();
    dialogOf(home)->findChild<QPushButton *>("confirm")->click();
    settle();
    EXPECT_EQ(f().view, View::settings);
    EXPECT_EQ(fake.windowManager.size, QSizeF(720, 640));
}

TEST_F(HomeController, ClickOutsideOrEscIsNoAnswerAndTheWindowBehindTakesNoInput)
{
    fake.hotKey.taken = true;
    start();
    auto *dialog = dialogOf(home);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowTitle(), "Shortcut unavailable");
    // A click on the home window behind: no answer, and the home screen does not see it.
    auto *capture = home->currentScreen()->findChild<QPushButton *>("Capture");
    ASSERT_NE(capture, nullptr);
    QTest::mouseClick(home, Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    EXPECT_EQ(dialogOf(home), nullptr);
    EXPECT_EQ(f().view, View::home);
    EXPECT_TRUE(fake.grabber.grabs.empty());

    // Saving again with the shortcut still taken warns again; Esc dismisses without an answer.
    home->saveSettings(f().settings);
    settle();
    dialog = dialogOf(home);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialogOf(home), nullptr);
    EXPECT_EQ(f().view, View::home);
}

TEST_F(HomeController, WarningGoesAwayWithTheWindow)
{
    fake.hotKey.taken = true;
    start();
    ASSERT_NE(dialogOf(home), nullptr);
    home->show(); // the fake window manager leaves the real widget alone
    settle();
    fake.windowManager.requestClose();
    home->hide(); // as the real window manager does
    settle();
    EXPECT_EQ(dialogOf(home), nullptr);
}

TEST_F(HomeController, WarningTextNamesEveryTakenShortcut)
{
    EXPECT_EQ(app::FramewellHomeState::unavailableText({ "F9 (screenshot)", "Alt + X (overlay)" }),
              "F9 (screenshot), Alt + X (overlay) are already used by another program, so "
              "Pictarra can't respond to them. Pick a different shortcut — the tray icon still "
              "works meanwhile.");
}

TEST_F(HomeController, NonePresetRegistersNothingAndNeverWarns)
{
    writeSettings(R"({"hotKeyPresetId":"none"})");
    fake.hotKey.taken = true;
    start();
    EXPECT_TRUE(fake.hotKey.registered.empty());
    EXPECT_EQ(fake.hotKey.probes, 0);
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
        fake.windowManager.skipTaskbar = true;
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
    fake.tray.clickItem("sign_in");
    settle();
    EXPECT_EQ(f().view, View::profile);
    fake.tray.rightClick();
    EXPECT_EQ(fake.tray.popUps, 1);
    EXPECT_TRUE(exitCodes.empty());
    fake.tray.clickItem("exit");
    settle();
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
    mutableFields().view = View::recording;
    fake.windowManager.requestClose();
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
    EXPECT_EQ(fake.windowManager.centerCount, 1);

    home->openWindow(View::about);
    settle();
    const int focused = fake.windowManager.focusCount;
    home->onInstanceCall(activate, reply);
    settle();
    EXPECT_EQ(f().view, View::about); // only focused, not reopened
    EXPECT_EQ(fake.windowManager.centerCount, 2);
    EXPECT_EQ(fake.windowManager.focusCount, focused + 1);

    home->onInstanceCall({ "somethingElse", {} }, reply);
    ASSERT_EQ(replies.size(), 3u);
    for (const auto &r : replies)
        EXPECT_TRUE(r.isSuccess());
}

TEST_F(HomeController, TrimsTwoSecondsAfterHideOnlyWhenStillHidden)
{
    start(); // start-up hides the window once
    EXPECT_EQ(trims, 0);
    QTest::qWait(2300);
    EXPECT_EQ(trims, 1);

    home->openWindow(View::home);
    home->hideWindow();
    QTest::qWait(500);
    home->showWindow(); // shown again within 2 s
    QTest::qWait(2000);
    EXPECT_EQ(trims, 1);

    home->hideWindow();
    QTest::qWait(1000);
    home->hideWindow(); // restarts the timer
    QTest::qWait(1500);
    EXPECT_EQ(trims, 1);
    QTest::qWait(800);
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
    screen->findChild<QPushButton *>("Dark")->click();
    settle();
    EXPECT_EQ(app::themeMode().value(), app::ThemeMode::dark);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::dark);
    home->currentScreen()->findChild<QPushButton *>("Back")->click();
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

    home->applyTheme(app::ThemeMode::light);
    fake.appearance.change(plugins::Brightness::dark);
    EXPECT_EQ(fake.windowManager.brightness, plugins::Brightness::light);
    home->applyTheme(app::ThemeMode::system);
}

TEST_F(HomeController, SavingSettingsReregistersAndWarns)
{
    start();
    ASSERT_EQ(fake.hotKey.registered.size(), 1u);
    const int unregistered = fake.hotKey.unregisterAllCount;

    auto f9 = f().settings.copyWith({ .hotKeyPresetId = QStringLiteral("f9") });
    home->saveSettings(f9);
    settle();
    EXPECT_EQ(fake.hotKey.unregisterAllCount, unregistered + 1);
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
    delete home;
    home = nullptr;
    EXPECT_TRUE(fake.hotKey.registered.empty());
    EXPECT_TRUE(fake.tray.listeners.empty());
    EXPECT_TRUE(fake.windowManager.listeners.empty());
}
