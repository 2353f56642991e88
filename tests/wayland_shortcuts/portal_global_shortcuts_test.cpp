// The GlobalShortcuts portal back end inside the throw-away Wayland desktop: the real portal front
// end, routed to the desktop's test back end, which accepts every binding and fires a shortcut
// when `fake-shortcut-activate ID` asks it to.
#include "plugins/hotkey/portal_global_shortcuts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace pictarra::plugins;
using namespace std::chrono_literals;

namespace {

// Both values have 0x0007 in the upper half and the key in the lower half, as USB HID usages do
// for the keyboard page. The numbers name physical keys, not characters.
constexpr PhysicalKey kKeyS { 0x00070016 };
constexpr PhysicalKey kKeyF9 { 0x00070042 };

// Polls the condition while running the Qt event loop, which lets D-Bus signals reach the portal
// object between checks. A plain sleep would hold them back. Returns as soon as the condition is
// true, or false after the timeout.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout = 10s)
{
    return QTest::qWaitFor(done, int(timeout.count()));
}

// Runs the desktop's control tool; its exit code, or -1 when it did not run.
int fakeShortcuts(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("fake-shortcut-activate"), arguments);
    // This blocks without running the event loop, so a test sees the effects of a tool call on its
    // counters only after a later waitFor or qWait.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitCode();
}

// Every shortcut the desktop holds for any session, as id → trigger.
std::map<QString, QString> boundShortcuts()
{
    // If the tool fails, the JSON stays empty and so does the map, but the failed expectation
    // still fails the test.
    QByteArray json;
    EXPECT_EQ(fakeShortcuts({ QStringLiteral("--list") }, &json), 0);
    std::map<QString, QString> bound;
    for (const QJsonValue &session : QJsonDocument::fromJson(json).array()) {
        for (const QJsonValue &shortcut :
             session.toObject().value(QLatin1String("shortcuts")).toArray()) {
            const QJsonObject entry = shortcut.toObject();
            // Sessions are merged by id: if two hold the same id, the later one in the list wins.
            bound[entry.value(QLatin1String("id")).toString()] =
                entry.value(QLatin1String("trigger_description")).toString();
        }
    }
    return bound;
}

class PortalGlobalShortcutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so nothing is bound outside the throw-away
        // desktop. TearDown still runs.
        ASSERT_FALSE(qEnvironmentVariable("WAYLAND_DESKTOP_LOGS").isEmpty())
            << "run inside wayland-desktop.sh";
        portal = createPortalGlobalShortcuts(QDBusConnection::sessionBus());
        ASSERT_NE(portal, nullptr) << "the desktop's portal does not offer GlobalShortcuts";
        // Set before any registration, so that the first answer is counted too.
        portal->setDesktopTriggerHandler([this] { ++triggerReports; });
    }

    // The chosen bind response lives in the desktop and outlasts the fixture. Without this reset,
    // a test that sets 1 would make the bindings of later tests refused as well.
    void TearDown() override { fakeShortcuts({ QStringLiteral("--bind-response"), "0" }); }

    void registerCapture(PhysicalKey key, std::vector<HotKeyModifier> modifiers)
    {
        portal->registerHotKey(HotKey { QStringLiteral("capture"), key, std::move(modifiers) },
                               [this](const HotKey &) { ++presses; });
    }

    // Empty if the desktop does not answer in time. A refused binding also yields a value, so
    // callers must check `refused` separately.
    std::optional<DesktopTrigger> waitForTrigger()
    {
        waitFor([&] { return portal->desktopTrigger(QStringLiteral("capture")).has_value(); });
        return portal->desktopTrigger(QStringLiteral("capture"));
    }

    std::unique_ptr<GlobalHotKey> portal;
    int triggerReports = 0;
    int presses = 0;
};

} // namespace

TEST(PortalTrigger, NamesKeysAndModifiersAsThePortalDoes)
{
    // The modifiers are listed out of order on purpose: { shift, control } must give
    // "CTRL+SHIFT+s" and { meta, alt } "ALT+LOGO+Print", so the output order is fixed whatever the
    // caller passes. An unknown key gives an empty string, not a dangling "CTRL+".
    const struct
    {
        HotKey hotKey;
        QString expected;
    } cases[] = {
        { { "a", kKeyS, { HotKeyModifier::shift, HotKeyModifier::control } }, "CTRL+SHIFT+s" },
        { { "b", kKeyF9, {} }, "F9" },
        { { "c", PhysicalKey { 0x00070046 }, { HotKeyModifier::meta, HotKeyModifier::alt } },
          "ALT+LOGO+Print" },
        // Caps Lock cannot be part of a trigger; a key the table does not know has no name.
        { { "d", kKeyS, { HotKeyModifier::capsLock } }, "s" },
        { { "e", PhysicalKey { 0x000700FF }, { HotKeyModifier::control } }, "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortalGlobalShortcuts::preferredTrigger(c.hotKey), c.expected)
            << c.expected.toStdString();
}

TEST_F(PortalGlobalShortcutsTest, BindsThePreferredTriggerAndEachActivationPressesOnce)
{
    registerCapture(kKeyS, { HotKeyModifier::control, HotKeyModifier::shift });
    const auto trigger = waitForTrigger();
    ASSERT_TRUE(trigger) << "the desktop never answered the binding";
    EXPECT_FALSE(trigger->refused);
    EXPECT_EQ(trigger->description, QStringLiteral("CTRL+SHIFT+s"));
    EXPECT_EQ(triggerReports, 1);
    EXPECT_EQ(boundShortcuts(), (std::map<QString, QString> { { "capture", "CTRL+SHIFT+s" } }));

    // Activated and then Deactivated arrive: only the first is a press.
    ASSERT_EQ(fakeShortcuts({ QStringLiteral("capture") }), 0);
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));
    ASSERT_EQ(fakeShortcuts({ QStringLiteral("capture") }), 0);
    EXPECT_TRUE(waitFor([&] { return presses == 2; }));
    // waitFor returns the moment the count reaches 2, so this extra time is what would expose a
    // Deactivated wrongly counted as a third press.
    QTest::qWait(300);
    EXPECT_EQ(presses, 2);
}

TEST_F(PortalGlobalShortcutsTest, ATriggerChangedInTheDesktopsSettingsIsFollowed)
{
    registerCapture(kKeyS, { HotKeyModifier::control, HotKeyModifier::shift });
    ASSERT_TRUE(waitForTrigger());
    ASSERT_EQ(triggerReports, 1);

    ASSERT_EQ(fakeShortcuts({ QStringLiteral("--change-trigger"), QStringLiteral("capture"),
                              QStringLiteral("ALT+LOGO+p") }),
              0);
    // The first binding made one report, so the change must bring the count to 2. Waiting for a
    // trigger would return at once with the old one.
    EXPECT_TRUE(waitFor([&] { return triggerReports == 2; })) << "the change was not reported";
    const auto trigger = portal->desktopTrigger(QStringLiteral("capture"));
    ASSERT_TRUE(trigger);
    EXPECT_FALSE(trigger->refused);
    EXPECT_EQ(trigger->description, QStringLiteral("ALT+LOGO+p"));
    // Still the same shortcut: the desktop's activation presses it.
    ASSERT_EQ(fakeShortcuts({ QStringLiteral("capture") }), 0);
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));
}

TEST_F(PortalGlobalShortcutsTest, RegisteringAnewReplacesTheOldSessionAndItsTrigger)
{
    registerCapture(kKeyS, { HotKeyModifier::control, HotKeyModifier::shift });
    ASSERT_TRUE(waitForTrigger());

    portal->unregisterAll();
    // The local trigger is gone at once, while the desktop drops the session in its own time,
    // hence the polling below.
    EXPECT_FALSE(portal->desktopTrigger(QStringLiteral("capture")));
    // The closed session no longer holds the shortcut.
    EXPECT_TRUE(waitFor([&] { return boundShortcuts().empty(); }));
    // Exit code 1 means that the tool ran but no session holds the id; -1 would mean it did not
    // run.
    EXPECT_EQ(fakeShortcuts({ QStringLiteral("capture") }), 1);

    registerCapture(kKeyF9, {});
    // Since the old trigger was cleared, this can only return the answer to the new binding.
    const auto trigger = waitForTrigger();
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->description, QStringLiteral("F9"));
    EXPECT_EQ(boundShortcuts(), (std::map<QString, QString> { { "capture", "F9" } }));
    ASSERT_EQ(fakeShortcuts({ QStringLiteral("capture") }), 0);
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));
}

TEST_F(PortalGlobalShortcutsTest, ABindingTheUserCancelsIsReportedRefusedAndNeverFires)
{
    // Must come before the registration, which is answered with whatever response is set by then.
    ASSERT_EQ(fakeShortcuts({ QStringLiteral("--bind-response"), QStringLiteral("1") }), 0);
    registerCapture(kKeyS, { HotKeyModifier::control, HotKeyModifier::shift });
    const auto trigger = waitForTrigger();
    ASSERT_TRUE(trigger);
    EXPECT_TRUE(trigger->refused);
    EXPECT_EQ(triggerReports, 1);
    EXPECT_EQ(fakeShortcuts({ QStringLiteral("capture") }), 1);
    EXPECT_EQ(presses, 0);
}

TEST_F(PortalGlobalShortcutsTest, AnUnregisterDuringTheBindingLeavesNothingBound)
{
    registerCapture(kKeyS, { HotKeyModifier::control, HotKeyModifier::shift });
    // No event loop runs between the two calls, so the answer cannot have been handled yet.
    portal->unregisterAll(); // before the desktop has answered
    // There is no event to wait for, so a fixed second gives a late answer time to arrive. It must
    // leave no trigger, no report and no bound shortcut.
    QTest::qWait(1000);
    EXPECT_FALSE(portal->desktopTrigger(QStringLiteral("capture")));
    EXPECT_TRUE(boundShortcuts().empty());
    EXPECT_EQ(triggerReports, 0);
}
