#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>

// The end-to-end tests observe the desktop from outside, as another X client would; the test
// process itself never opens a window, so a core application is all it needs.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "e2e tests need a desktop: run them through scripts/test-desktop.sh\n");
        return 1;
    }
    {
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
