// The test desktop itself: what every other end-to-end test relies on.
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pictarra::e2e;

namespace {

// One screen as Qt in the helper process sees it. The screen's index is not kept.
struct ScreenReport
{
    QRect geometry;
    double devicePixelRatio = 0;
};

// Parses the "screen <i> <x> <y> <w> <h> <dpr>" lines of the screen-window helper.
std::vector<ScreenReport> parseScreens(const QByteArray &output)
{
    std::vector<ScreenReport> screens;
    // With the multiline option ^ and $ match at each line, so other output such as "shown" is
    // skipped. The position may be negative, the size may not.
    static const QRegularExpression line(R"(^screen (\d+) (-?\d+) (-?\d+) (\d+) (\d+) ([0-9.]+)$)",
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(output)); it.hasNext();) {
        const auto m = it.next();
        // For example "screen 1 1920 0 1920 1080 1" becomes QRect(1920, 0, 1920, 1080) with ratio
        // 1.
        screens.push_back({ QRect(m.captured(2).toInt(), m.captured(3).toInt(),
                                  m.captured(4).toInt(), m.captured(5).toInt()),
                            m.captured(6).toDouble() });
    }
    return screens;
}

// Maps the helper's window on the given screen and returns what the X server reports for it.
WindowInfo showHelperWindow(XDisplay &display, ChildProcess &helper, const QString &title)
{
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a failure the
    // function goes on and may return a default WindowInfo, so callers' later checks can fail too.
    EXPECT_TRUE(helper.start()) << helper.errorString().toStdString();
    EXPECT_TRUE(helper.waitForOutput("shown", kDefaultWait))
        << "the helper window was never exposed";
    WindowInfo shown;
    // The helper's word is not enough: the window is also polled for on the X server, whose
    // geometry is in physical pixels.
    EXPECT_TRUE(waitUntil([&] {
        auto found = display.findViewableClients({}, title);
        if (found.empty())
            return false;
        shown = found.front();
        return true;
    })) << "the helper window never became viewable";
    return shown;
}

} // namespace

TEST(Desktop, HasWindowManagerTrayAndPrivateHome)
{
    XDisplay display;
    // A window manager and a tray host each own a selection for screen 0, so an owner of 0 means
    // that none is running.
    EXPECT_NE(display.selectionOwner("WM_S0"), 0u) << "no window manager";
    EXPECT_NE(display.selectionOwner("_NET_SYSTEM_TRAY_S0"), 0u) << "no tray host";
    // The tray host reserves a strip at the bottom edge.
    EXPECT_LT(display.workArea().height(), display.screenSize().height());

    // Nothing a test does may reach the real user's files.
    const QString home = QDir::homePath();
    EXPECT_TRUE(home.contains("pictarra-desktop.")) << home.toStdString();
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR" }) {
        // The prefix is the parent directory of the home. An unset variable reads as an empty
        // string and fails here too.
        EXPECT_TRUE(qEnvironmentVariable(name).startsWith(QFileInfo(home).path())) << name;
    }
    EXPECT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
}

TEST(DesktopTwoMonitors, WindowOnSecondMonitor)
{
    XDisplay display;
    const std::vector<QRect> monitors = display.monitors();
    // Must stop the test, because both entries are indexed below.
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0], QRect(0, 0, 1920, 1080));
    EXPECT_EQ(monitors[1], QRect(1920, 0, 1920, 1080));

    ChildProcess helper(helperPath("e2e_screen_window"),
                        { "--screen", "1", "--title", "on-second-monitor" });
    const WindowInfo window = showHelperWindow(display, helper, "on-second-monitor");
    ASSERT_EQ(parseScreens(helper.output()).size(), 2u) << "Qt does not see both monitors";
    EXPECT_EQ(window.geometry.size(), QSize(200, 100));
    EXPECT_TRUE(monitors[1].contains(window.geometry)) << window.geometry.x();
    // QRect's right edge is inclusive, 1919 for the first monitor, so a window starting at x =
    // 1920 does not touch it.
    EXPECT_FALSE(monitors[0].intersects(window.geometry)) << window.geometry.x();
}

TEST(DesktopScaled, QtScreensAreScaledToPhysicalPixels)
{
    XDisplay display;
    ChildProcess helper(helperPath("e2e_screen_window"), { "--screen", "0", "--title", "scaled" });
    const WindowInfo window = showHelperWindow(display, helper, "scaled");

    const auto screens = parseScreens(helper.output());
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_DOUBLE_EQ(screens[0].devicePixelRatio, 1.5);
    // Logical size is physical size divided by 1.5: for 2560x1440 that is 1706.67, rounded to
    // 1707, by 960.
    EXPECT_EQ(screens[0].geometry.size(), QSize(1707, 960));
    // The helper asks for 200x100 logical pixels.
    EXPECT_EQ(window.geometry.size(), QSize(300, 150));
}
