// The small windows of the real program on the test desktop with a compositing manager, in the
// light and the dark theme: each one opened from the tray menu, and from the home window with the
// keyboard alone. Screenshots of every step go to the folder in PICTARRA_E2E_SHOTS when it is
// set, to be looked at.
#include "tests/e2e/support/fake_portal.h"
#include "tests/e2e/support/pictarra_app.h"
#include "tests/e2e/support/root_pattern.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <QDir>

#include <string>

using namespace pictarra::e2e;

namespace {

const QSize kSmall(480, 460);
const QSize kSettings(720, 640);
const QSize kPreferences(460, 250);

// The desktop portal's colour-scheme values.
constexpr uint kDark = 1;
constexpr uint kLight = 2;

class ScreensOnTheDesktop : public ::testing::TestWithParam<uint>
{
protected:
    void SetUp() override
    {
        paintRootPattern(display);
        ASSERT_TRUE(portal.registered);
        ASSERT_TRUE(app.start());
    }

    bool dark() const { return GetParam() == kDark; }
    std::string theme() const { return dark() ? "dark" : "light"; }

    // Waits for the one window of the program's that has `size`, then until it stands still
    // (the background animates: "still" means its picture changes but nothing moves in or out).
    std::optional<WindowInfo> waitForWindow(QSize size)
    {
        std::optional<WindowInfo> found;
        waitUntil([&] {
            for (const WindowInfo &w : app.shownWindows()) {
                if (w.geometry.size() == size)
                    found = w;
            }
            return found.has_value();
        });
        if (found)
            waitUntil([] { return false; }, std::chrono::milliseconds(600)); // fade-ins end
        return found;
    }

    // Saves the screen and checks that the window shows the theme in force: its mean lightness
    // is that of a light or a dark surface.
    void look(const WindowInfo &window, const std::string &name)
    {
        const QImage screen = display.grab(QRect(QPoint(0, 0), display.screenSize()));
        const QByteArray folder = qgetenv("PICTARRA_E2E_SHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            screen.save(QString::fromLocal8Bit(folder) +
                        QStringLiteral("/%1-%2.png")
                            .arg(QString::fromStdString(theme()), QString::fromStdString(name)));
        }
        const QImage shown = screen.copy(window.geometry);
        qint64 sum = 0;
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4)
                sum += qGray(shown.pixel(x, y));
        const double mean = double(sum) / ((shown.height() + 3) / 4) / ((shown.width() + 3) / 4);
        // (A dialog dims the window behind it.)
        if (dark())
            EXPECT_LT(mean, 90) << name;
        else
            EXPECT_GT(mean, 140) << name;
    }

    void press(const std::string &key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            display.pressKeys({ key });
    }

    FakePortal portal { GetParam() };
    XDisplay display;
    PictarraApp app { display };
};

TEST_P(ScreensOnTheDesktop, EachWindowOpensFromTheTrayMenu)
{
    const struct
    {
        const char *name;
        int item; // Sign In…, Take a screenshot, Options…, About…, Help, Exit
        QSize size;
    } cases[] = {
        { "tray-profile-sign-in", 1, kSmall },
        { "tray-settings", 3, kSettings },
        { "tray-about", 4, kSmall },
        { "tray-help", 5, kSmall },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app.chooseTrayMenuItem(c.item));
        const auto window = waitForWindow(c.size);
        ASSERT_TRUE(window);
        look(*window, c.name);
        display.requestClose(window->id);
        EXPECT_TRUE(app.waitUntilHidden());
    }
}

TEST_P(ScreensOnTheDesktop, EachWindowOpensFromHomeByKeyboard)
{
    ASSERT_EQ(app.startAgain(), 0);
    auto home = waitForWindow(kSmall);
    ASSERT_TRUE(home);
    look(*home, "home");

    // Tab visits about, profile, capture, change shortcut, minimise, quit; Esc comes back.
    const struct
    {
        const char *name;
        int tabs;
        QSize size;
    } cases[] = {
        { "home-about", 1, kSmall },
        { "home-profile", 2, kSmall },
        { "home-settings", 4, kSettings },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        press("Tab", c.tabs);
        press("Return");
        const auto window = waitForWindow(c.size);
        ASSERT_TRUE(window);
        look(*window, c.name);
        if (std::string(c.name) == "home-settings") {
            // The compact preferences are reached from the settings' last control, past the
            // start-at-login switch.
            press("Tab", 12);
            press("Return");
            const auto preferences = waitForWindow(kPreferences);
            ASSERT_TRUE(preferences);
            look(*preferences, "home-preferences");
            press("Escape");
        }
        press("Escape");
        home = waitForWindow(kSmall);
        ASSERT_TRUE(home);
    }
    // Minimise to tray hides the window.
    press("Tab", 5);
    press("Return");
    EXPECT_TRUE(app.waitUntilHidden());
}

INSTANTIATE_TEST_SUITE_P(Themes, ScreensOnTheDesktop, ::testing::Values(kLight, kDark),
                         [](const auto &info) { return info.param == kDark ? "dark" : "light"; });

} // namespace
