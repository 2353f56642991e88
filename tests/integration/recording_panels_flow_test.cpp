// The quick overlay, the record set-up bar and the recording tab as the controller shows them:
// what they change reaches the settings in force and the settings file. Builds with recording
// only.
#include "integration/recording_test_support.h"
#include "integration/screen_test_support.h"

#include "app/controls/recording/quick_menu.h"
#include "app/controls/recording/quick_toggle.h"
#include "app/controls/recording/record_setup_bar.h"
#include "app/controls/recording/recording_panel_parts.h"
#include "app/controls/recording/recording_settings_panel.h"
#include "app/controls/recording/setup_bar_parts.h"
#include "app/recording_available.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "app/screens/recording/quick_overlay_screen.h"
#include "app/screens/windows/settings_screen.h"

using namespace pictarra;
using namespace pictarra::testing;
using app::View;

namespace {

// Drives the home controller through clicks: a choice made in a panel is then looked for in
// f().settings, the settings in force, and in settingsService.load(), the saved ones. Checking
// both matters because either could change without the other.
class RecordingPanelsFlow : public ScreenFixture
{
protected:
    void SetUp() override
    {
        // The skip stands before the base SetUp, so a build without recording does not prepare the
        // screen fixture. GTEST_SKIP returns from here, and gtest then leaves the test body out.
        if (!app::recordingAvailable)
            GTEST_SKIP() << "recording is not offered in this build";
        ScreenFixture::SetUp();
    }
    // Null when the current screen is of another kind, so an ASSERT_NE on the result also checks
    // which screen is showing.
    template<class S> S *shown() const { return qobject_cast<S *>(home->currentScreen()); }
};

TEST_F(RecordingPanelsFlow, OverlayChoicesAreSavedAndTheSetUpBarShowsThem)
{
    start();
    // Detached, so the test goes on at once and waits below for the view to change. An exception
    // inside the capture reaches the handler and fails the test.
    app::runDetached(home->captureRegion(true), [](std::exception_ptr) { FAIL(); });
    ASSERT_TRUE(waitFor([&] { return f().view == View::overlay && !f().capturing; }));
    settle();
    auto *overlay = shown<app::QuickOverlayScreen>();
    ASSERT_NE(overlay, nullptr);
    // The count to compare with later: it must still be one once the editor is open, which shows
    // that the editor took no picture of its own.
    ASSERT_EQ(fake.grabber.grabs.size(), 1u);

    overlay->findChild<app::QuickToggle *>("systemAudio")->click();
    settle();
    EXPECT_FALSE(f().settings.recording().systemAudio());
    EXPECT_FALSE(settingsService.load().recording().systemAudio());
    // The same screen, rebuilt with the saved value.
    ASSERT_EQ(shown<app::QuickOverlayScreen>(), overlay);
    // The toggle is looked up again instead of being kept from the click, as the rebuild may have
    // put another one in its place.
    EXPECT_EQ(overlay->findChild<app::QuickToggle *>("systemAudio")->caption(),
              QStringLiteral("Computer audio: off"));

    // "Record area": the editor in record mode over the same frozen picture.
    overlay->findChild<QAbstractButton *>("tile:Record area")->click();
    ASSERT_TRUE(waitFor([&] { return f().view == View::capture && !f().capturing; }));
    settle();
    EXPECT_EQ(fake.grabber.grabs.size(), 1u);
    auto *editor = shown<app::QuickclipCaptureScreen>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->recordMode());
    editor->selectFullScreen();
    app::RecordSetupBar *bar = editor->recordSetupBar();
    ASSERT_NE(bar, nullptr);
    auto *systemAudio = bar->findChild<app::SetupToggle *>("systemAudio");
    // Switched off on the overlay, so the bar on this other screen has to start out unchecked.
    EXPECT_FALSE(systemAudio->isChecked());
    auto *resolution = bar->findChild<app::QuickMenu *>("resolution");
    resolution->click();
    // Choosing index 1 must save an output height of 1080 and put "1080p" on the button, with no
    // separate save step.
    openMenu(resolution)->choose(1);
    settle();
    EXPECT_EQ(settingsService.load().recording().outputHeight(), 1080);
    EXPECT_EQ(resolution->label(), QStringLiteral("1080p"));
}

TEST_F(RecordingPanelsFlow, OverlaySettingsTileOpensTheRecordingTabOnce)
{
    start();
    app::runDetached(home->captureRegion(true), [](std::exception_ptr) { FAIL(); });
    ASSERT_TRUE(waitFor([&] { return f().view == View::overlay && !f().capturing; }));
    settle();
    shown<app::QuickOverlayScreen>()->findChild<QAbstractButton *>("tile:Settings")->click();
    settle();
    ASSERT_EQ(f().view, View::settings);
    // The tile has to lead straight to the recording tab, not just to the settings view.
    EXPECT_EQ(shown<app::SettingsScreen>()->tab(), app::SettingsTab::recording);
    // Opened again from the tray: the first tab, as always.
    click("back");
    // The tab that the tile asked for must not carry over to a settings screen opened in another
    // way.
    fake.tray.clickItem("options");
    settle();
    ASSERT_NE(shown<app::SettingsScreen>(), nullptr);
    EXPECT_EQ(shown<app::SettingsScreen>()->tab(), app::SettingsTab::general);
}

TEST_F(RecordingPanelsFlow, RecordingTabEditsTheDraftAndOnlySaveWritesIt)
{
    start();
    // The file's bytes before the edit, so that the later comparison notices a write of any
    // setting, not only of the frame rate.
    const QByteArray before = settingsOnDisk();
    home->openWindow(View::settings);
    settle();
    ASSERT_NE(shown<app::SettingsScreen>(), nullptr);
    click("tab:Recording");
    auto *panel = home->currentScreen()->findChild<app::RecordingSettingsPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisibleTo(home->currentScreen()));
    // No recorder on this channel-less controller: no devices, and it says so.
    EXPECT_TRUE(panel->findChild<QWidget *>("noMicrophone")->isVisibleTo(panel));

    auto *fps = panel->findChild<app::Dropdown *>("fps");
    fps->click();
    openMenu(fps)->choose(2);
    settle();
    // Index 2 is 60 fps. At this point only the screen's draft holds it, and the file still equals
    // the copy taken at the start.
    EXPECT_EQ(shown<app::SettingsScreen>()->draft().recording().fps(), 60);
    EXPECT_EQ(fps->currentLabel(), QStringLiteral("60 fps"));
    EXPECT_EQ(settingsOnDisk(), before);

    click("save");
    EXPECT_EQ(settingsService.load().recording().fps(), 60);
    EXPECT_EQ(f().settings.recording().fps(), 60);
}

} // namespace
