/*
 * Runs the whole app against a fake platform and switches the theme mode back and forth, checking
 * that the main window, an open dialog and a free-standing menu take on the matching palette each
 * time. The fixture gives the app a temporary configuration directory. A test adjusts the fake
 * first and then builds the app itself, because start-up already reacts to the fake's state.
 * Teardown resets the theme mode and the application palette, which outlive a single test.
 */
#include "app/app.h"
#include "app/controls/chrome/modal_dialog.h"
#include "app/home_state.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_mode.h"
#include "integration/fake_platform.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pictarra;
using namespace pictarra::testing;

namespace {

class AppTheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configDir.isValid());
        // Must be set before the app is built, so that a lookup of the configuration directory
        // lands in the temporary one.
        qputenv("XDG_CONFIG_HOME", configDir.path().toUtf8());
        qunsetenv("APPDATA");
    }

    void TearDown() override
    {
        root.reset();
        app::themeMode().setValue(app::ThemeMode::system);
        // Later tests expect the toolkit's own palette.
        QApplication::setPalette(QPalette());
    }

    static void settle()
    {
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions alone when no event loop is running, so they
        // are sent by hand; the second pass handles what the deletions posted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QTemporaryDir configDir;
    FakePlatform fake;
    // Declared after the fake it is built on, so it is also destroyed before it.
    std::unique_ptr<app::FramewellApp> root;
};

QColor windowColour(const QWidget &widget)
{
    return widget.palette().color(QPalette::Active, QPalette::Window);
}

QColor textColour(const QWidget &widget)
{
    return widget.palette().color(QPalette::Active, QPalette::WindowText);
}

} // namespace

TEST_F(AppTheme, DialogsAndMenusFollowTheThemeAtOnce)
{
    fake.hotKey.taken = true; // start-up opens the "Shortcut unavailable" dialog
    root = std::make_unique<app::FramewellApp>(fake.platform(), nullptr);
    settle();
    auto *dialog = root->findChild<app::ModalDialog *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isWindow());
    QMenu menu; // a pop-up of its own, like the tray's menu
    const QPalette dark = app::buildAppTheme(app::Brightness::dark).palette;
    const QPalette light = app::buildAppTheme(app::Brightness::light).palette;
    // If both themes had the same window colour, the loop below would pass without any switch
    // taking place.
    ASSERT_NE(dark.color(QPalette::Window), light.color(QPalette::Window));

    // Dark comes twice so that the change is checked in both directions, whichever mode the app
    // started in.
    for (const auto mode : { app::ThemeMode::dark, app::ThemeMode::light, app::ThemeMode::dark }) {
        const QPalette &expected = mode == app::ThemeMode::dark ? dark : light;
        SCOPED_TRACE(mode == app::ThemeMode::dark ? "dark" : "light");
        root->home()->applyTheme(mode);
        settle();
        for (const QWidget *widget :
             std::initializer_list<const QWidget *> { root.get(), dialog, &menu }) {
            EXPECT_EQ(windowColour(*widget), expected.color(QPalette::Window))
                << widget->metaObject()->className();
            EXPECT_EQ(textColour(*widget), expected.color(QPalette::WindowText))
                << widget->metaObject()->className();
        }
    }
}
