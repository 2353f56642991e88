// Desktop notifications through the session bus of the test desktop, answered by a notification
// server that runs on that bus, or by nobody.
#include "app/services/desktop_notifier.h"
#include "tests/e2e/support/notification_server.h"
#include "tests/e2e/support/wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using pictarra::app::DesktopNotifier;
using pictarra::e2e::NotificationServer;
using pictarra::e2e::staysTrue;
using pictarra::e2e::waitUntil;

// Drives one notifier through three calls with no wait between them and checks what the server
// got: the first message, then the third as its replacement.
TEST(DesktopNotifier, MessagesInQuickSuccessionLeaveOneNotificationWithTheLast)
{
    NotificationServer server;
    ASSERT_TRUE(server.isRegistered());
    DesktopNotifier notifier;
    notifier.notify(QStringLiteral("Copied to clipboard"));
    // Before the server has answered the first: the next must still replace it.
    notifier.notify(QStringLiteral("Saved to /tmp/a & <b>.png"));
    notifier.notify(QStringLiteral("Link copied: https://files.example.test/x.png?a=1&b=2"));
    // Three calls give two requests because the middle message is dropped. The wait ends as soon
    // as the count is 2, so the check after it watches for a late third request.
    ASSERT_TRUE(waitUntil([&] { return server.received.size() == 2; }));
    EXPECT_TRUE(staysTrue([&] { return server.received.size() == 2; }, 300ms));

    const auto &first = server.received[0];
    EXPECT_EQ(first.appName, QStringLiteral("Pictarra"));
    EXPECT_EQ(first.summary, QStringLiteral("Copied to clipboard"));
    // In the notification protocol a replaces id of 0 asks for a new notification.
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("pictarra"));
    const auto &last = server.received[1];
    EXPECT_EQ(last.summary,
              QStringLiteral("Link copied: https://files.example.test/x.png?a=1&b=2"));
    EXPECT_EQ(last.replacesId, first.id);
    EXPECT_EQ(notifier.shownId(), first.id);
}

TEST(DesktopNotifier, WithoutAServerNothingIsShownAndALaterServerIsUsed)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr) << "no session bus";
    // A server already on the bus would answer the first message and void the test, so this stops
    // it early.
    ASSERT_FALSE(bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));
    DesktopNotifier notifier;
    notifier.notify(QStringLiteral("Copied to clipboard"));
    EXPECT_TRUE(staysTrue([&] { return notifier.shownId() == 0; }, 300ms));
    // A call to an unowned bus name can make the bus start a service for it, so the name must
    // still have no owner.
    EXPECT_FALSE(bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")))
        << "a notification server was started for us";

    NotificationServer server;
    ASSERT_TRUE(server.isRegistered());
    notifier.notify(QStringLiteral("Saved to /tmp/x.png"));
    // Exactly one arrives: the message sent while nobody listened is not delivered later.
    ASSERT_TRUE(waitUntil([&] { return server.received.size() == 1; }));
    EXPECT_EQ(server.received.front().summary, QStringLiteral("Saved to /tmp/x.png"));
    EXPECT_EQ(server.received.front().replacesId, 0u);
}
