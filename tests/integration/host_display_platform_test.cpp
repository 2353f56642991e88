/*
 * Checks how chooseDisplayPlatform sets QT_QPA_PLATFORM from the variables of the session, how
 * restoreDisplayEnvironment undoes that from the returned DisplayChoice, and how
 * showDisplayNoticeOnce keeps to a single showing. The tests change the environment of their own
 * process, so ScopedEnvironment wraps each of them. The notice test counts real message boxes and
 * so needs a QApplication.
 */
#include "host/display_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace pictarra::host;

namespace {

// Sets the variables for one test and puts the previous values back afterwards.
class ScopedEnvironment
{
public:
    // A nullopt value means the variable must be absent during the test, which is not the same as
    // empty.
    explicit ScopedEnvironment(const std::map<const char *, std::optional<QByteArray>> &values)
    {
        for (const auto &[name, value] : values) {
            // Read before the variable is changed. nullopt records that it was not set, so the
            // destructor removes it again instead of leaving it empty.
            saved[name] =
                qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : saved) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }

private:
    // The keys are bare pointers, compared by address and not copied, so the names must outlive
    // this object, as string literals do.
    std::map<const char *, std::optional<QByteArray>> saved;
};

int openMessageBoxes()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // The bool adds 1 for a visible message box and 0 for other widgets, so a box that is
        // closed but not yet deleted is not counted.
        count += qobject_cast<QMessageBox *>(w) && w->isVisible();
    }
    return count;
}

} // namespace

TEST(HostDisplayPlatform, WaylandSessionsRunNativelyUnlessTheUserChose)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> wayland, sessionType, display, platform;
        // The value of QT_QPA_PLATFORM after the choice; nullopt means it must still be unset, as
        // on plain X11.
        std::optional<QByteArray> expectedPlatform;
        // Expected true only where the choice itself filled in the platform. A user's own value
        // gives false, even when it is "wayland".
        bool forced;
        const char *noticeMentions; // null: no notice
    };
    const Case cases[] = {
        { "plain X11", {}, "x11", ":0", {}, {}, false, nullptr },
        { "Wayland with XWayland", "wayland-0", "wayland", ":0", {}, "wayland;xcb", true, nullptr },
        { "Wayland known only by session type",
          {},
          "wayland",
          ":1",
          {},
          "wayland;xcb",
          true,
          nullptr },
        { "Wayland known only by its display",
          "wayland-0",
          {},
          {},
          {},
          "wayland;xcb",
          true,
          nullptr },
        { "Wayland, user picked xcb", "wayland-0", {}, ":0", "xcb", "xcb", false, "XWayland" },
        { "Wayland, user picked wayland",
          "wayland-0",
          {},
          ":0",
          "wayland",
          "wayland",
          false,
          nullptr },
    };
    for (const auto &c : cases) {
        // Built anew for each row, so its destructor puts the variables back before the next row
        // starts.
        ScopedEnvironment env({ { "WAYLAND_DISPLAY", c.wayland },
                                { "XDG_SESSION_TYPE", c.sessionType },
                                { "DISPLAY", c.display },
                                { "QT_QPA_PLATFORM", c.platform } });
        const DisplayChoice choice = chooseDisplayPlatform();
        // Presence is checked apart from the value because qgetenv returns an empty array for an
        // unset variable too.
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), c.expectedPlatform.has_value())
            << c.name;
        if (c.expectedPlatform) {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), *c.expectedPlatform) << c.name;
        }
        EXPECT_EQ(choice.platformForced, c.forced) << c.name;
        if (c.noticeMentions) {
            EXPECT_TRUE(choice.notice.contains(QLatin1String(c.noticeMentions))) << c.name;
        } else {
            EXPECT_TRUE(choice.notice.isEmpty()) << c.name;
        }
        // With "Wayland with XWayland" the variable goes from unset to "wayland;xcb" and must be
        // unset again here, while a user's "xcb" must still be there.
        restoreDisplayEnvironment(choice);
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), c.platform.has_value()) << c.name;
    }
}

TEST(HostDisplayPlatform, TheNoticeIsShownOnlyTheFirstTime)
{
    QTemporaryDir dataHome;
    // An empty data folder keeps a notice shown in an earlier run from changing the counts.
    ScopedEnvironment env({ { "XDG_DATA_HOME", dataHome.path().toLocal8Bit() } });
    DisplayChoice choice;
    choice.notice = QStringLiteral("Screen captures see only X11 windows.");

    // An empty notice opens no box and must not use up the one showing: the next call still has to
    // open its box.
    showDisplayNoticeOnce(DisplayChoice {});
    EXPECT_EQ(openMessageBoxes(), 0);
    showDisplayNoticeOnce(choice);
    EXPECT_EQ(openMessageBoxes(), 1);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            EXPECT_EQ(box->text(), choice.notice);
            // Closed so that the last count sees only a box opened by the repeated call.
            box->close();
        }
    }
    showDisplayNoticeOnce(choice);
    EXPECT_EQ(openMessageBoxes(), 0);
}
