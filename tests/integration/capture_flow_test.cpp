/*
 * Drives region captures from trigger to close against the fake platform: a shortcut, tray click,
 * direct call or instance message makes the home object grab a monitor and turn its window into a
 * full-screen cover showing the editor. The tests read the outcome from two sides, the flow state
 * returned by f() and what the fakes recorded. Fakes are set up before the step that consults
 * them, and since captures finish asynchronously, each test waits or settles before it checks.
 * Closing a capture hides the window but keeps it prepared for the next one, which several tests
 * rely on.
 */
#include "integration/home_fixture.h"

#include "app/recording_available.h"
#include "app/controls/chrome/modal_dialog.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "engine/method_call.h"
#include "engine/method_result.h"

#include <QKeyEvent>
#include <QLabel>

using namespace pictarra;
using namespace pictarra::testing;
using app::View;

namespace {

class CaptureFlow : public HomeFixture
{
protected:
    // Waits for the busy flag to drop, not for the editor to appear, so it serves failed and
    // refused captures too; callers check the view themselves. A failed assertion in here leaves
    // only this helper, and the calling test carries on.
    void capture()
    {
        home->captureRegion();
        ASSERT_TRUE(waitFor([&] { return !f().capturing; }));
        settle();
    }
};

} // namespace

TEST_F(CaptureFlow, ShortcutFreezesTheMonitorAndCoversIt)
{
    // The four numbers are edges, not a size: from 1920 to 3840 is a width of 1920, which is why
    // the grab below is expected as QRect(1920, 0, 1920, 1080).
    fake.grabber.monitor = plugins::ScreenRect { 1920, 0, 3840, 1080 };
    start();
    fake.hotKey.press();
    // The view is part of the condition because the busy flag is also down before a capture
    // begins.
    ASSERT_TRUE(waitFor([&] { return f().view == View::capture && !f().capturing; }));
    settle();

    ASSERT_EQ(fake.grabber.grabs.size(), 1u);
    EXPECT_EQ(fake.grabber.grabs[0], QRect(1920, 0, 1920, 1080));
    ASSERT_TRUE(f().capturedImage.has_value());
    EXPECT_EQ(f().capturedImage->size(), QSize(1920, 1080));
    EXPECT_EQ(f().capturedImage->pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_TRUE(fake.windowManager.visible);
    EXPECT_FALSE(fake.windowManager.skipTaskbar);
    EXPECT_EQ(fake.windowManager.titleBarStyle, plugins::TitleBarStyle::hidden);
    EXPECT_FALSE(fake.windowManager.windowButtonsVisible);
    const plugins::MonitorGeometry monitor(QRect(1920, 0, 1920, 1080), 1.0);
    EXPECT_EQ(fake.windowManager.coverMonitor, monitor);
    EXPECT_TRUE(fake.windowManager.fullScreen);
    EXPECT_EQ(f().coverRect, fake.grabber.monitor);
    EXPECT_EQ(f().coverMonitor, monitor);
    // The flag stands for a hidden cover that is ready to be shown, so showing it clears the flag.
    EXPECT_FALSE(f().overlayPrewarmed);
    // Shown before it is made a cover, then placed on its monitor and made full screen.
    const QStringList tail = fake.windowManager.log.mid(fake.windowManager.log.size() - 4);
    EXPECT_EQ(tail, (QStringList { "show", "focus", "monitor", "fullscreen" }));
    EXPECT_NE(qobject_cast<app::QuickclipCaptureScreen *>(home->currentScreen()), nullptr);
}

TEST_F(CaptureFlow, AScaledMonitorIsNamedByItsPhysicalRectangle)
{
    // A 2560x1440 monitor right of a 1920-wide one, drawn at ratio 1.5. Its origin divided by
    // the ratio (1280) would name a place on the first monitor.
    fake.grabber.monitor = plugins::ScreenRect { 1920, 0, 4480, 1440 };
    fake.windowManager.ratio = 1.5;
    start();
    capture();
    ASSERT_TRUE(fake.windowManager.coverMonitor);
    EXPECT_EQ(fake.windowManager.coverMonitor->physicalRect(), QRect(1920, 0, 2560, 1440));
    ASSERT_TRUE(f().coverMonitor);
    EXPECT_DOUBLE_EQ(f().coverMonitor->scale(), 1.5);
    // 2560 / 1.5 is 1706.67 after rounding, hence the tolerance; 1440 / 1.5 is exactly 960.
    EXPECT_NEAR(f().coverMonitor->logicalSize().width(), 1706.67, 0.01);
    EXPECT_DOUBLE_EQ(f().coverMonitor->logicalSize().height(), 960);
    // The cover is placed by naming its monitor; setting bounds as well would bring back the
    // ambiguous divided origin.
    EXPECT_EQ(fake.windowManager.setBoundsCount, 0);
    EXPECT_EQ(f().capturedImage->size(), QSize(2560, 1440)); // physical pixels
}

TEST_F(CaptureFlow, EscClosesIntoAPrewarmedTrayWindow)
{
    start();
    capture();
    // Sent directly to the editor, so the result does not depend on which widget has the keyboard
    // focus.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(home->currentScreen(), &esc);
    settle();
    EXPECT_EQ(f().view, View::home);
    EXPECT_FALSE(f().capturedImage.has_value());
    EXPECT_FALSE(fake.windowManager.visible);
    EXPECT_TRUE(fake.windowManager.skipTaskbar);
    EXPECT_TRUE(f().overlayPrewarmed);
}

TEST_F(CaptureFlow, PrewarmedCoverIsReusedOnTheSameMonitorAndMovedForAnother)
{
    start();
    capture();
    home->closeCapture();
    settle();
    // Read after the close, so that a placement made while closing is not counted against the next
    // capture.
    const int placed = fake.windowManager.coverMonitorCount;

    capture();
    EXPECT_EQ(f().view, View::capture);
    EXPECT_EQ(fake.windowManager.coverMonitorCount, placed); // shown as it was
    EXPECT_TRUE(fake.windowManager.visible);
    EXPECT_FALSE(f().overlayPrewarmed);
    home->closeCapture();
    settle();

    // A monitor to the left of the origin: the right edge 0 minus the left edge -1280 gives the
    // width of 1280. Its rectangle differs from the remembered one, so the prepared cover has to
    // be placed once more.
    fake.grabber.monitor = plugins::ScreenRect { -1280, 0, 0, 1024 };
    capture();
    EXPECT_EQ(fake.windowManager.coverMonitorCount, placed + 1);
    ASSERT_TRUE(fake.windowManager.coverMonitor);
    EXPECT_EQ(fake.windowManager.coverMonitor->physicalRect(), QRect(-1280, 0, 1280, 1024));
    EXPECT_EQ(fake.grabber.grabs.back(), QRect(-1280, 0, 1280, 1024));
    EXPECT_EQ(f().coverRect, fake.grabber.monitor);
}

// Being prepared is not enough to skip the placement. Minimising prepares the window without any
// monitor having been covered, so there is no remembered rectangle to match.
TEST_F(CaptureFlow, MinimisedPrewarmResizesOnFirstCapture)
{
    start();
    home->openWindow(View::home);
    settle();
    home->minimizeToTray();
    settle();
    ASSERT_TRUE(f().overlayPrewarmed);
    ASSERT_FALSE(f().coverRect.has_value());
    capture();
    EXPECT_EQ(fake.windowManager.coverMonitorCount, 1); // coverRect was none: placed now
}

TEST_F(CaptureFlow, ASecondTriggerWhileBusyOrShownIsIgnored)
{
    start();
    home->captureRegion();
    home->captureRegion(); // while the first is being prepared
    fake.hotKey.press();
    ASSERT_TRUE(waitFor([&] { return f().view == View::capture && !f().capturing; }));
    settle();
    fake.hotKey.press(); // while the editor is shown
    fake.tray.leftClick();
    // The tray click acts only after a delay, so without this wait a click that is merely pending
    // would look like one that was ignored.
    QTest::qWait(300);
    settle();
    EXPECT_EQ(fake.grabber.grabs.size(), 1u);
}

TEST_F(CaptureFlow, FailedGrabLeavesNoBusyStateAndTheNextPressWorks)
{
    start();
    fake.grabber.fail = true;
    capture();
    EXPECT_FALSE(f().capturing);
    EXPECT_EQ(f().view, View::home);
    EXPECT_FALSE(fake.windowManager.visible);
    fake.grabber.fail = false;
    capture();
    EXPECT_EQ(f().view, View::capture);
    // The failed attempt is counted too, which shows that it got as far as the grabber.
    EXPECT_EQ(fake.grabber.grabs.size(), 2u);
}

// Unlike a failure without a reason, which leaves the window hidden, this one has something to
// tell the user and brings the window up with a dialog.
TEST_F(CaptureFlow, AGrabRefusedWithAReasonSaysWhyAndShowsNoCover)
{
    start();
    fake.grabber.fail = true;
    fake.grabber.failReason = QStringLiteral("the desktop refused the request");
    capture();
    EXPECT_FALSE(f().capturing);
    EXPECT_EQ(f().view, View::home);
    EXPECT_FALSE(fake.windowManager.fullScreen);
    EXPECT_FALSE(f().capturedImage.has_value());
    // The home window comes up to carry the message: the capture was asked for from outside it.
    EXPECT_TRUE(fake.windowManager.visible);
    auto *dialog = home->findChild<app::ModalDialog *>();
    ASSERT_NE(dialog, nullptr);
    const auto *text = dialog->findChild<QLabel *>("dialogText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Couldn't capture the screen: the desktop refused the request");
    dialog->answer(true);
    settle();

    // The next try works as usual.
    fake.grabber.fail = false;
    capture();
    EXPECT_EQ(f().view, View::capture);
}

TEST_F(CaptureFlow, RefusedAccessOrEmptyMonitorEndsQuietly)
{
    start();
    // Refusal ends the capture before the grabber is asked for any pixels.
    fake.grabber.access = false;
    capture();
    EXPECT_TRUE(fake.grabber.grabs.empty());
    EXPECT_FALSE(f().capturing);

    fake.grabber.access = true;
    // The left and right edges are equal, so the width is 0 although the height is 1080.
    fake.grabber.monitor = plugins::ScreenRect { 0, 0, 0, 1080 };
    capture();
    EXPECT_TRUE(fake.grabber.grabs.empty()); // an empty area never reaches the server
    EXPECT_EQ(f().view, View::home);
    EXPECT_FALSE(f().capturing);
}

TEST_F(CaptureFlow, NoMonitorFallsBackToThePrimaryScreen)
{
    // With no monitor reported, the area has to come from the toolkit's primary screen, here
    // 1920x1080 at the origin.
    fake.grabber.monitor.reset();
    start();
    capture();
    ASSERT_EQ(fake.grabber.grabs.size(), 1u);
    EXPECT_EQ(fake.grabber.grabs[0], QRect(0, 0, 1920, 1080));
    EXPECT_EQ(fake.windowManager.setBoundsCount, 0);
    EXPECT_TRUE(fake.windowManager.fullScreen);
}

TEST_F(CaptureFlow, ShownWindowIsHiddenBeforeTheGrab)
{
    start();
    home->openWindow(View::home);
    settle();
    fake.windowManager.hideLag = 3; // the server reports the window for three more queries
    const int before = fake.windowManager.visibilityQueries;
    capture();
    ASSERT_EQ(fake.grabber.windowVisibleAtGrab.size(), 1u);
    EXPECT_FALSE(fake.grabber.windowVisibleAtGrab[0]);
    // One query to decide, then polls until the server agrees (3 lagging answers + 1).
    EXPECT_EQ(fake.windowManager.visibilityQueries - before, 5);
    EXPECT_EQ(f().view, View::capture);
}

TEST_F(CaptureFlow, PollingStopsAfterSixQueries)
{
    start();
    home->openWindow(View::home);
    settle();
    // More lag than the polling will sit out: one query to decide and six polls make the 7
    // expected below. The capture then goes ahead although the window is still reported as
    // visible.
    fake.windowManager.hideLag = 100;
    const int before = fake.windowManager.visibilityQueries;
    capture();
    EXPECT_EQ(fake.windowManager.visibilityQueries - before, 7);
    EXPECT_EQ(f().view, View::capture);
}

TEST_F(CaptureFlow, OverlayAndRecordDoNothingWithoutRecording)
{
    // The expectations below hold only where recording is left out of the build, so other builds
    // skip the test.
    if (app::recordingAvailable)
        GTEST_SKIP() << "this build offers recording";
    start();
    home->captureRegion(true, false);
    home->captureRegion(false, true);
    settle(50);
    EXPECT_TRUE(fake.grabber.grabs.empty());
    EXPECT_FALSE(f().capturing);
    EXPECT_EQ(f().view, View::home);
}

TEST_F(CaptureFlow, TrayClickCapturesAfterAShortWait)
{
    start();
    fake.tray.leftClick();
    settle();
    EXPECT_TRUE(fake.grabber.grabs.empty()); // still waiting for the pop-up to close
    ASSERT_TRUE(waitFor([&] { return f().view == View::capture; }));
    EXPECT_EQ(fake.grabber.grabs.size(), 1u);
}

TEST_F(CaptureFlow, OptionsDuringACaptureClosesTheCover)
{
    start();
    capture();
    fake.tray.clickItem("options");
    settle();
    EXPECT_EQ(f().view, View::settings);
    EXPECT_FALSE(f().capturedImage.has_value());
    // Settings appear in the same window that was the cover, so full screen and the hidden title
    // bar must be undone and an ordinary size set.
    EXPECT_FALSE(fake.windowManager.fullScreen);
    EXPECT_EQ(fake.windowManager.titleBarStyle, plugins::TitleBarStyle::normal);
    EXPECT_EQ(fake.windowManager.size, QSizeF(720, 640));
}

TEST_F(CaptureFlow, EachCaptureGetsAFreshEditor)
{
    start();
    capture();
    // A QPointer becomes null when its object is destroyed. Comparing plain addresses would prove
    // little, as a new editor may be allocated where the old one was.
    QPointer<app::Screen> first = home->currentScreen();
    home->closeCapture();
    settle();
    capture();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(home->currentScreen(), nullptr);
}

TEST_F(CaptureFlow, CaptureOnTheInstanceChannelCoversLikeTheShortcutAndOnlyOnce)
{
    fake.grabber.monitor = plugins::ScreenRect { 0, 0, 1920, 1080 };
    start();
    home->openWindow(View::about); // hidden before the grab, as for the shortcut
    settle();
    std::vector<engine::MethodResult> replies;
    auto reply = [&](engine::MethodResult r) { replies.push_back(r); };
    const engine::MethodCall capture { "capture", {} };

    home->onInstanceCall(capture, reply);
    home->onInstanceCall(capture, reply); // a second --capture while the first is prepared
    ASSERT_TRUE(waitFor([&] { return f().view == View::capture && !f().capturing; }));
    settle();
    home->onInstanceCall(capture, reply); // and one while the cover is shown
    // Gives a wrongly accepted third call time to reach the grabber before the grabs are counted.
    QTest::qWait(100);
    settle();

    EXPECT_EQ(fake.grabber.grabs.size(), 1u);
    EXPECT_TRUE(fake.windowManager.fullScreen);
    EXPECT_NE(qobject_cast<app::QuickclipCaptureScreen *>(home->currentScreen()), nullptr);
    // Ignored calls are answered as well, and with success, so a caller cannot tell from the reply
    // whether its call started the capture.
    ASSERT_EQ(replies.size(), 3u);
    for (const auto &r : replies)
        EXPECT_TRUE(r.isSuccess());
}
