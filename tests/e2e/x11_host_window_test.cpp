// The host window on a real X server: what it does by itself, beside the application.
#include "engine/engine.h"
#include "host/engine_host_window.h"
#include "tests/e2e/support/fake_portal.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QApplication>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pictarra;
using pictarra::e2e::waitUntil;

TEST(X11HostWindow, TitleBarFollowsTheDesktopsLaterChanges)
{
    e2e::FakePortal portal(2); // light
    ASSERT_TRUE(portal.registered);
    // An application that leaves the title bar alone.
    host::EngineHostWindow window(
        {}, [](engine::Engine &, const QStringList &) { return std::make_unique<QWidget>(); });
    ASSERT_TRUE(window.Launch(QStringLiteral("Pictarra"), QPoint(10, 10), QSize(1280, 720)));
    e2e::XDisplay display;
    const auto native = xcb_window_t(window.windowHandle()->winId());
    auto variant = [&] { return display.textProperty(native, "_GTK_THEME_VARIANT"); };
    EXPECT_EQ(variant(), "light");

    portal.change(1);
    EXPECT_TRUE(waitUntil([&] { return variant() == "dark"; })) << variant().toStdString();

    // A palette the program gives its own widgets says nothing about the desktop.
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    EXPECT_EQ(variant(), "dark");
    QApplication::setPalette(QPalette());

    portal.change(2);
    EXPECT_TRUE(waitUntil([&] { return variant() == "light"; })) << variant().toStdString();
}
