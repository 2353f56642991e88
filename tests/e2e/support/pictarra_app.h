#pragma once

#include "tests/e2e/support/process.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pictarra::e2e {

// The real pictarra program on the test desktop, observed from outside through the X server.
class PictarraApp
{
public:
    // `launcher`, when given, is a command the program is started through (e.g. setpriv with
    // its options); the program's path is appended to it.
    explicit PictarraApp(XDisplay &display,
                         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                         QStringList launcher = {});
    // Stops the program and waits until the X server has let go of its windows and grabs, so
    // that the next test starts on a clean desktop.
    ~PictarraApp();
    PictarraApp(const PictarraApp &) = delete;
    PictarraApp &operator=(const PictarraApp &) = delete;

    // Starts the first instance and waits until its icon sits in the tray.
    ::testing::AssertionResult start();
    ChildProcess &process() { return m_process; }
    // Runs another instance and returns its exit code; none when it did not exit in time.
    std::optional<int> startAgain(const QStringList &arguments = {});

    // The program's icon window embedded in the tray host; none while it is not there.
    xcb_window_t trayIcon();
    // The program's viewable windows that the window manager manages.
    std::vector<WindowInfo> shownWindows();
    // Waits until exactly one window is shown and the predicate (if any) holds for it.
    std::optional<WindowInfo>
    waitForShownWindow(const std::function<bool(const WindowInfo &)> &predicate = {});
    // Waits until none of the program's managed windows is viewable.
    bool waitUntilHidden();

    // Opens the tray icon's context menu with a right click on the icon; its window once open.
    std::optional<xcb_window_t> openTrayMenu();
    // Picks item number `position` of the open menu (0 = the last), as chooseTrayMenuItem.
    void pickOpenMenuItem(int position);
    // Opens the tray icon's context menu and picks its last item ("Exit").
    ::testing::AssertionResult chooseLastTrayMenuItem();
    // Opens the tray icon's context menu and picks its item number `position` (1 = the first,
    // separators not counted).
    ::testing::AssertionResult chooseTrayMenuItem(int position);

private:
    PictarraApp(XDisplay &display, QProcessEnvironment environment,
                std::pair<QString, QStringList> command);

    XDisplay &m_display;
    QProcessEnvironment m_environment;
    ChildProcess m_process;
};

// An xterm, the stand-in for whatever program the user works in when they press the shortcut.
class Terminal
{
public:
    explicit Terminal(XDisplay &display);
    // Maps the terminal at the given position and waits until it is viewable and focused.
    ::testing::AssertionResult open(QPoint position);
    const WindowInfo &window() const { return m_window; }
    ::testing::AssertionResult focus();

private:
    XDisplay &m_display;
    std::unique_ptr<ChildProcess> m_process;
    WindowInfo m_window;
};

// Waits until the screen shows exactly the expected pixels over the area; on failure says where
// the first difference is.
::testing::AssertionResult waitForScreenPixels(XDisplay &display, const QRect &area,
                                               const QImage &expected);

// The capture shortcut of the default settings, pressed through XTest.
void pressCaptureShortcut(XDisplay &display);

// The pictarra WM_CLASS instance name.
inline const QString kPictarraClass = QStringLiteral("pictarra");

} // namespace pictarra::e2e
