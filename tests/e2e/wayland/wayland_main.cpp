#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

// The Wayland tests drive the program's portal back end in-process too, which needs a GUI
// application on Qt's Wayland platform.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "Wayland tests need a Wayland desktop: run them through "
                     "scripts/test-desktop.sh --wayland\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
