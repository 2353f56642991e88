// The program on a Wayland desktop, as a user sees it: the capture from the home window, the
// frozen cover, a dragged region, Copy; and a portal that refuses.
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/wayland/fake_screenshot_portal.h"
#include "tests/e2e/wayland/wayland_desktop.h"
#include "tests/e2e/wayland/wayland_program.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace pictarra;
using namespace pictarra::e2e;
using namespace std::chrono_literals;

TEST_F(WaylandProgram, EachCaptureCopiesTheRegionsPixelsExactly)
{
    const QRect output = outputRect(kOutput);
    ASSERT_TRUE(setBackground(kOutput, noisePicture(output.size(), 11)));
    const QImage frozen = grimOutput(kOutput);
    ASSERT_NO_FATAL_FAILURE(start());

    const QRect region(200, 150, 500, 300);
    ASSERT_NO_FATAL_FAILURE(captureRegion(frozen, region));
    ASSERT_TRUE(pointerClick(barButton(region, app::ToolbarEntry::copy)));
    ASSERT_TRUE(waitUntilCoverCloses()) << "the cover did not close after Copy";
    // The clipboard keeps the picture after the cover closed, while the program runs.
    QImage copied;
    ASSERT_TRUE(waitUntil([&] {
        copied = QImage::fromData(runTool("wl-paste", { "-n", "-t", "image/png" }), "PNG");
        return !copied.isNull();
    }));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), frozen.copy(region));

    // A second capture from the same program. With no tray here, starting the program again
    // brings its home window back.
    ChildProcess again(pictarraPath());
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.waitForExit(15s), 0);
    ASSERT_TRUE(waitUntil([] {
        const auto home = swayWindow("pictarra", "Pictarra");
        return home && home->visible;
    })) << "the home window did not come back";
    const QRect second(640, 300, 321, 207);
    ASSERT_NO_FATAL_FAILURE(captureRegion(frozen, second));
    ASSERT_TRUE(pointerClick(barButton(second, app::ToolbarEntry::copy)));
    ASSERT_TRUE(waitUntilCoverCloses()) << "the cover did not close after the second Copy";
    ASSERT_TRUE(waitUntil([&] {
        copied = QImage::fromData(runTool("wl-paste", { "-n", "-t", "image/png" }), "PNG");
        return copied.size() == second.size();
    }));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), frozen.copy(second));
    EXPECT_TRUE(app->isRunning());
    // Normal operation says nothing.
    EXPECT_EQ(app->errorOutput().toStdString(), "");
}

TEST_F(WaylandProgram, ARefusingPortalGivesTheReasonAndNoCover)
{
    // The program on a bus of the test's own, where the portal refuses every request.
    QString address;
    const std::unique_ptr<ChildProcess> bus = startPrivateBus("refusing-bus", address);
    ASSERT_TRUE(bus);
    QDBusConnection portalSide = QDBusConnection::connectToBus(address, "refusing-portal");
    ASSERT_TRUE(waitUntil([&] {
        if (portalSide.isConnected())
            return true;
        QDBusConnection::disconnectFromBus("refusing-portal");
        portalSide = QDBusConnection::connectToBus(address, "refusing-portal");
        return portalSide.isConnected();
    }));
    FakeScreenshotPortal portal(portalSide, 2);
    ASSERT_TRUE(portal.registerOn());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    ASSERT_NO_FATAL_FAILURE(start(environment));
    ASSERT_NO_FATAL_FAILURE(clickCapture());

    ASSERT_TRUE(waitUntil([] { return swayWindow("pictarra", "Screen not captured").has_value(); }))
        << "no message";
    EXPECT_EQ(portal.requests(), 1);
    for (const SwayWindow &w : swayWindows())
        EXPECT_FALSE(w.fullScreen) << "a cover opened: " << w.name.toStdString();
    EXPECT_TRUE(app->isRunning());
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitUntil([] { return !swayWindow("pictarra", "Screen not captured"); }));
    EXPECT_TRUE(app->isRunning());
    app.reset();
    QDBusConnection::disconnectFromBus("refusing-portal");
}

// The two ways a Wayland desktop triggers a capture: the shortcut the desktop holds for us through
// its GlobalShortcuts portal, and `pictarra --capture` bound in its keyboard settings.
TEST_F(WaylandProgram, TheDesktopsShortcutAndTheCaptureCommandOpenTheCover)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The program bound its capture shortcut with the desktop.
    ASSERT_TRUE(waitUntil([] {
        return runTool("fake-shortcut-activate", { "--list" }).contains("capture");
    })) << "the capture shortcut was not bound through the portal";

    runTool("fake-shortcut-activate", { "capture" });
    ASSERT_TRUE(waitUntilCoverShown()) << "the desktop's shortcut opened no cover";
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(waitUntilCoverCloses());

    ChildProcess command(pictarraPath(), { "--capture" });
    ASSERT_TRUE(command.start());
    EXPECT_EQ(command.waitForExit(15s), 0);
    ASSERT_TRUE(waitUntilCoverShown()) << "pictarra --capture opened no cover";
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(waitUntilCoverCloses());
    EXPECT_TRUE(app->isRunning());
}
