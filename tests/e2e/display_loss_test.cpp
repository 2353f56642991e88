// The X server going away under the running program (a logout), on an X server of the test's own
// that it can end: the program says so and ends with exit code 1, never with a crash.
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>

using namespace pictarra::e2e;

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

// Whether a viewable top-level window titled `title` is on the display.
bool titledWindowShown(xcb_connection_t *c, const QByteArray &title)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, FreeDeleter> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *windows = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windows[i]),
                                            nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> name(xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, windows[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
            nullptr));
        if (name &&
            QByteArray(static_cast<const char *>(xcb_get_property_value(name.get())),
                       xcb_get_property_value_length(name.get())) == title)
            return true;
    }
    return false;
}

} // namespace

TEST(DisplayLoss, TheXServerEndingWithADialogOpenEndsTheProgramWithoutACrash)
{
    // The crash this guards against came now and then: try a few times.
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());

        // -displayfd picks a free display and writes its number to stdout.
        ChildProcess server(QStringLiteral("Xvfb"),
                            { QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp") });
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        ASSERT_TRUE(server.waitForOutput("\n", kDefaultWait)) << "Xvfb gave no display";
        const QString display = QLatin1Char(':') + QString::fromLatin1(server.output().trimmed());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Every other round with the background drawn by OpenGL: its thread talks to the X
        // server too.
        if (round % 2 == 1)
            environment.insert(QStringLiteral("PICTARRA_BACKGROUND_OPENGL"), QStringLiteral("1"));

        // Another program holds the capture shortcut: the program opens its home window with
        // the "Shortcut unavailable" dialog (there is no tray on this display either).
        ChildProcess holder(helperPath(QStringLiteral("e2e_grab_key")), {}, environment);
        ASSERT_TRUE(holder.start());
        ASSERT_TRUE(holder.waitForOutput("grabbed", kDefaultWait));

        ChildProcess app(pictarraPath(), {}, environment);
        app.captureErrors();
        ASSERT_TRUE(app.start());

        const QByteArray displayName = display.toLocal8Bit();
        std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> c(
            xcb_connect(displayName.constData(), nullptr), xcb_disconnect);
        ASSERT_EQ(xcb_connection_has_error(c.get()), 0);
        ASSERT_TRUE(waitUntil(
            [&] { return titledWindowShown(c.get(), QByteArrayLiteral("Shortcut unavailable")); }))
            << "no dialog; the program said: " << app.errorOutput().toStdString();
        // The background behind it is animating by now.
        waitUntil([] { return false; }, std::chrono::milliseconds(500));

        ::kill(pid_t(server.pid()), SIGKILL);
        const std::optional<int> exitCode = app.waitForExit(kDefaultWait);
        EXPECT_FALSE(app.crashed()) << app.errorOutput().toStdString();
        EXPECT_EQ(exitCode, 1) << app.errorOutput().toStdString();
        EXPECT_TRUE(app.errorOutput().contains("X11 connection broke"))
            << app.errorOutput().toStdString();
        if (::testing::Test::HasFailure())
            return;
    }
}
