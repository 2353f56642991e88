/*
 * Drives the program as a user would, with synthetic keys and clicks, and judges the outcome from
 * the windows and pixels the X server reports. PictarraApp combines a ChildProcess with queries on
 * a shared XDisplay, which must outlive it. Since the window manager and the tray react in their
 * own time, nearly all steps end in a waitUntil poll instead of a fixed delay. Terminal does the
 * same for an xterm that holds the focus, and waitForScreenPixels compares the screen with an
 * expected image.
 */
#include "tests/e2e/support/pictarra_app.h"

#include "tests/e2e/support/wait.h"

#include <algorithm>
#include <thread>

namespace pictarra::e2e {

namespace {
const QString kTrayHostClass = QStringLiteral("trayer");
constexpr std::chrono::milliseconds kExitWait { 20000 };

// The program's path, run through the launcher when there is one.
std::pair<QString, QStringList> commandLine(QStringList launcher)
{
    // A launcher of { "setpriv", "--x" } yields the program "setpriv" with the arguments { "--x",
    // <path> }; an empty one runs the path directly.
    if (launcher.isEmpty())
        return { pictarraPath(), {} };
    QString program = launcher.takeFirst();
    launcher << pictarraPath();
    return { std::move(program), std::move(launcher) };
}
} // namespace

// Delegates so that commandLine runs once and both halves of its result can initialise m_process.
PictarraApp::PictarraApp(XDisplay &display, QProcessEnvironment environment, QStringList launcher)
    : PictarraApp(display, environment, commandLine(std::move(launcher)))
{ }

PictarraApp::PictarraApp(XDisplay &display, QProcessEnvironment environment,
                         std::pair<QString, QStringList> command)
    : m_display(display)
    , m_environment(environment)
    , m_process(std::move(command.first), std::move(command.second), environment)
{ }

PictarraApp::~PictarraApp()
{
    m_process.stop();
    // Windows disappear some time after the process has ended. findClients also counts managed
    // windows that are not viewable, so hidden ones are waited for too. The result is dropped:
    // after the default timeout destruction simply goes on.
    waitUntil([&] {
        return trayIcon() == XCB_WINDOW_NONE && m_display.findClients(kPictarraClass).empty();
    });
}

::testing::AssertionResult PictarraApp::start()
{
    if (pictarraPath().isEmpty())
        return ::testing::AssertionFailure() << "PICTARRA_BIN is not set";
    if (!m_process.start())
        return ::testing::AssertionFailure()
            << "cannot start pictarra: " << m_process.errorString().toStdString();
    // An exit ends the wait as well, so a program that dies early fails the test at once instead
    // of after the full timeout. That is why the process is checked again afterwards.
    if (!waitUntil([&] { return trayIcon() != XCB_WINDOW_NONE || !m_process.isRunning(); }))
        return ::testing::AssertionFailure() << "no tray icon appeared";
    if (!m_process.isRunning())
        return ::testing::AssertionFailure() << "pictarra exited at start";
    return ::testing::AssertionSuccess();
}

std::optional<int> PictarraApp::startAgain(const QStringList &arguments)
{
    // Runs with the same environment but without the launcher. If it is still running after
    // kExitWait, the ChildProcess destructor stops it on return.
    ChildProcess second(pictarraPath(), arguments, m_environment);
    if (!second.start())
        return std::nullopt;
    return second.waitForExit(kExitWait);
}

xcb_window_t PictarraApp::trayIcon()
{
    for (xcb_window_t icon : m_display.findNested(kPictarraClass, kTrayHostClass)) {
        // The icon window can already sit in the tray host without being mapped; it counts only
        // once it can be clicked.
        if (m_display.isViewable(icon))
            return icon;
    }
    return XCB_WINDOW_NONE;
}

std::vector<WindowInfo> PictarraApp::shownWindows()
{
    return m_display.findViewableClients(kPictarraClass);
}

std::optional<WindowInfo>
PictarraApp::waitForShownWindow(const std::function<bool(const WindowInfo &)> &predicate)
{
    std::optional<WindowInfo> shown;
    waitUntil([&] {
        const auto windows = shownWindows();
        // Two windows at once do not satisfy the wait, even if one of them matches. The copy is
        // taken in the same poll that passed the predicate, so the caller gets the state that was
        // tested.
        if (windows.size() == 1 && (!predicate || predicate(windows.front())))
            shown = windows.front();
        return shown.has_value();
    });
    return shown;
}

bool PictarraApp::waitUntilHidden()
{
    return waitUntil([&] { return shownWindows().empty(); });
}

::testing::AssertionResult PictarraApp::chooseLastTrayMenuItem()
{
    return chooseTrayMenuItem(0);
}

std::optional<xcb_window_t> PictarraApp::openTrayMenu()
{
    const xcb_window_t icon = trayIcon();
    if (icon == XCB_WINDOW_NONE)
        return std::nullopt;
    // Popup menus are override-redirect: they never appear in the window manager's client list.
    std::optional<xcb_window_t> menu;
    auto menuOpen = [&] {
        // Children come in stacking order from bottom to top, so with several matches the topmost
        // one is kept.
        for (xcb_window_t w : m_display.children(m_display.root())) {
            if (m_display.wmClassInstance(w) == kPictarraClass && m_display.isViewable(w))
                menu = w;
        }
        return menu.has_value();
    };
    // A click that arrives while the tray host is still busy with a window going away can be
    // lost: click again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The position is read again for each attempt, because the tray may have moved the icon in
        // the meantime.
        m_display.movePointer(m_display.geometry(icon).center());
        // A recording screen over the tray lets the pointer through once it has seen it arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_display.click(3);
        // A shorter wait than the default leaves room for the next attempts: a menu that fails to
        // open costs about nine seconds in all.
        if (waitUntil(menuOpen, std::chrono::seconds(3)))
            return menu;
    }
    return std::nullopt;
}

void PictarraApp::pickOpenMenuItem(int position)
{
    // The open menu holds the keyboard; moving up from no selection wraps to the last item, down
    // goes to the first and skips separators.
    if (position <= 0)
        m_display.pressKeys({ "Up" });
    // The first Down selects item 1, so position 3 takes three presses.
    for (int i = 0; i < position; ++i)
        m_display.pressKeys({ "Down" });
    m_display.pressKeys({ "Return" });
}

::testing::AssertionResult PictarraApp::chooseTrayMenuItem(int position)
{
    // openTrayMenu gives the same empty result for a missing icon and for a menu that stays
    // closed; checking here first keeps the two messages apart.
    if (trayIcon() == XCB_WINDOW_NONE)
        return ::testing::AssertionFailure() << "no tray icon";
    if (!openTrayMenu())
        return ::testing::AssertionFailure() << "the tray menu did not open";
    pickOpenMenuItem(position);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForScreenPixels(XDisplay &display, const QRect &area,
                                               const QImage &expected)
{
    // Lives outside the lambda so that the last grab is still at hand for the failure message.
    QImage shown;
    if (waitUntil([&] {
            shown = display.grab(area);
            return samePixels(shown, expected);
        }))
        return ::testing::AssertionSuccess();
    QPoint at;
    samePixels(shown, expected, &at);
    auto hex = [](QRgb c) { return QString::number(c & 0xffffff, 16).toStdString(); };
    auto failure = ::testing::AssertionFailure();
    // With different sizes samePixels leaves `at` untouched, so the sizes are reported before any
    // pixel is looked up.
    if (shown.size() != expected.size())
        return failure << "grabbed " << shown.width() << "x" << shown.height() << ", expected "
                       << expected.width() << "x" << expected.height();
    return failure << "first difference at " << at.x() << "," << at.y() << " (relative to "
                   << area.x() << "," << area.y() << "): shown #" << hex(shown.pixel(at))
                   << ", expected #" << hex(expected.pixel(at));
}

void pressCaptureShortcut(XDisplay &display)
{
    display.pressKeys({ "Control_L", "Shift_L", "s" });
}

Terminal::Terminal(XDisplay &display)
    : m_display(display)
{ }

::testing::AssertionResult Terminal::open(QPoint position)
{
    // The object's address makes the title differ between terminals that exist at the same time,
    // so open() finds its own window.
    const QString title = QStringLiteral("e2e-terminal-%1").arg(reinterpret_cast<quintptr>(this));
    // A second open() replaces the earlier ChildProcess, whose destructor stops the old xterm. The
    // `sleep` keeps the window open without printing anything, for ten minutes at most.
    m_process = std::make_unique<ChildProcess>(
        QStringLiteral("xterm"),
        QStringList { "-title", title, "-geometry",
                      QStringLiteral("60x15+%1+%2").arg(position.x()).arg(position.y()), "-bg",
                      "#203040", "-fg", "#f0e0a0", "+cm", "-e", "sleep", "600" });
    if (!m_process->start())
        return ::testing::AssertionFailure() << "cannot start xterm";
    if (!waitUntil([&] {
            // The empty class matches any window, which leaves the title to decide.
            const auto found = m_display.findViewableClients({}, title);
            if (found.empty())
                return false;
            m_window = found.front();
            return true;
        }))
        return ::testing::AssertionFailure() << "xterm never became viewable";
    return focus();
}

::testing::AssertionResult Terminal::focus()
{
    // This is only a request to the window manager, so success is read back from the active
    // window. It needs the id that open() stored.
    m_display.requestActivate(m_window.id);
    if (!waitUntil([&] { return m_display.activeWindow() == m_window.id; }))
        return ::testing::AssertionFailure() << "xterm did not get the focus";
    return ::testing::AssertionSuccess();
}

} // namespace pictarra::e2e
