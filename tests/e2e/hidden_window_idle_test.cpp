// Every way the home and the settings windows go away leaves the program idle: the animated
// background, its timers and any OpenGL threads stop. Seen from outside as the CPU time the
// whole process (every thread) uses over a few seconds once the window is gone; the same
// measurement while the window is shown proves it sees the animation. Both ways of drawing the
// background: on the CPU (what the program chooses on this software-OpenGL desktop) and with
// OpenGL forced.
#include "tests/e2e/support/pictarra_app.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <thread>

using namespace pictarra::e2e;
using namespace std::chrono_literals;

namespace {

const QSize kHome(480, 460);
const QSize kSettings(720, 640);

// How long the window settles after it went, and how long the CPU is then watched.
constexpr auto kSettle = 2s;
constexpr auto kWatch = 3s;
// Idle is at most this many clock ticks (1/100 s each) over kWatch: 1 % of one core. The
// animated background alone takes several times as much.
constexpr qint64 kIdleTicks = 3;

// User and system CPU time of the whole process so far, in clock ticks; -1 when unreadable.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold spaces): state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Asks the window manager to minimise (iconify) the window as its title bar button does: ICCCM's
// WM_CHANGE_STATE with IconicState (3).
void requestMinimise(XDisplay &display, xcb_window_t window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = display.atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3;
    xcb_send_event(display.connection(), 0, display.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    display.sync();
}

qint64 ticksOver(qint64 pid, std::chrono::milliseconds span)
{
    const qint64 before = cpuTicks(pid);
    std::this_thread::sleep_for(span);
    return cpuTicks(pid) - before;
}

enum class Window { home, settings };
enum class Way { closeRequest, windowManagerMinimise, minimiseToTray, capture };

class HiddenWindowIdle : public ::testing::TestWithParam<bool>
{
protected:
    static QProcessEnvironment environment(bool openGl)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (openGl)
            env.insert(QStringLiteral("PICTARRA_BACKGROUND_OPENGL"), QStringLiteral("1"));
        return env;
    }

    std::optional<WindowInfo> open(Window window)
    {
        if (window == Window::home) {
            if (app.startAgain() != 0)
                return std::nullopt;
        } else if (!app.chooseTrayMenuItem(3)) { // Options…
            return std::nullopt;
        }
        const QSize size = window == Window::home ? kHome : kSettings;
        return app.waitForShownWindow([&](const WindowInfo &w) { return w.geometry.size() == size; });
    }

    void hide(Way way, const WindowInfo &window)
    {
        switch (way) {
        case Way::closeRequest:
            display.requestClose(window.id);
            break;
        case Way::windowManagerMinimise:
            requestMinimise(display, window.id);
            break;
        case Way::minimiseToTray:
            // The home window's fifth control in Tab order.
            display.requestActivate(window.id);
            waitUntil([&] { return display.activeWindow() == window.id; });
            for (int i = 0; i < 5; ++i)
                display.pressKeys({ "Tab" });
            display.pressKeys({ "Return" });
            break;
        case Way::capture:
            // The cover takes the whole screen in place of the window; Esc leaves the capture
            // for the tray.
            pressCaptureShortcut(display);
            waitUntil([&] {
                const std::vector<WindowInfo> shown = app.shownWindows();
                return shown.size() == 1 &&
                    shown.front().geometry == QRect(QPoint(0, 0), display.screenSize());
            });
            std::this_thread::sleep_for(500ms); // the cover takes the keyboard
            display.pressKeys({ "Escape" });
            break;
        }
    }

    XDisplay display;
    PictarraApp app { display, environment(GetParam()) };
};

TEST_P(HiddenWindowIdle, EveryWayOfHidingStopsAllWork)
{
    ASSERT_TRUE(app.start());
    const qint64 pid = app.process().pid();
    const struct
    {
        const char *name;
        Window window;
        Way way;
    } cases[] = {
        { "home, close request", Window::home, Way::closeRequest },
        { "home, window manager minimise", Window::home, Way::windowManagerMinimise },
        { "home, Minimize to tray", Window::home, Way::minimiseToTray },
        { "home, capture", Window::home, Way::capture },
        { "settings, close request", Window::settings, Way::closeRequest },
        { "settings, window manager minimise", Window::settings, Way::windowManagerMinimise },
        { "settings, capture", Window::settings, Way::capture },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WindowInfo> window = open(c.window);
        ASSERT_TRUE(window);
        std::this_thread::sleep_for(kSettle); // the background's drawing is set up
        const qint64 shown = ticksOver(pid, kWatch);
        EXPECT_GT(shown, kIdleTicks) << "the shown window's animation is not measured";

        hide(c.way, *window);
        ASSERT_TRUE(app.waitUntilHidden());
        std::this_thread::sleep_for(kSettle);
        EXPECT_LE(ticksOver(pid, kWatch), kIdleTicks) << "still working while hidden";
    }
}

INSTANTIATE_TEST_SUITE_P(Drawing, HiddenWindowIdle, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "opengl" : "cpu"; });

} // namespace
