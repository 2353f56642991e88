#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

// The end-to-end tests mostly observe the desktop from outside, as another X client would; some
// drive the program's X11 back ends in-process, which needs a GUI application on the xcb platform.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "e2e tests need a desktop: run them through scripts/test-desktop.sh\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariable("TEST_DESKTOP_TRAY") != QLatin1String("none")) {
        // The desktop script cannot see the tray selection from the shell; programs that look
        // for a tray at start-up must not race the tray host.
        pictarra::e2e::XDisplay display;
        const bool trayReady = pictarra::e2e::waitUntil(
            [&] { return display.selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; });
        if (!trayReady) {
            std::fprintf(stderr, "the test desktop has no system tray\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
