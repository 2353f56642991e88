// The desktop's "enable-animations" setting read from a settings portal on the session bus.
#include "app/theme/motion_preference.h"
#include "plugins/appearance/qt_appearance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace pictarra::testing {
namespace {

// The fake portal matches requests against these names and the test's signal is built from them,
// so the two cannot drift apart.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

// A portal's Settings interface holding one boolean, answering on a thread and connection of its
// own as a separate process would.
class AnimationsPortal final : public QDBusVirtualObject
{
public:
    // Atomic because the test's thread writes it while the portal's thread reads it to answer.
    std::atomic<bool> enabled { true };

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false tells Qt that the message was not handled here.
        if (message.interface() != kInterface || message.member() != QLatin1String("ReadOne"))
            return false;
        const QList<QVariant> args = message.arguments();
        if (args.size() == 2 && args[0].toString() == kGroup && args[1].toString() == kKey) {
            // The value travels inside a D-Bus variant, hence the QDBusVariant around it. The cast
            // reads the plain bool out of the atomic.
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(bool(enabled))))));
        } else {
            // Any other key gets an error at once instead of leaving the caller waiting for a
            // timeout.
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("none")));
        }
        return true;
    }
};

// Owns the portal's thread and bus connection. Construction returns once the service is registered
// or has failed to, and destruction returns once it is gone from the bus.
class FakePortal
{
public:
    explicit FakePortal(bool enabled)
    {
        m_object = new AnimationsPortal;
        m_object->enabled = enabled;
        m_object->moveToThread(&m_thread);
        // The thread has to run before the blocking call below, which waits for its event loop to
        // execute the lambda.
        m_thread.start();
        QMetaObject::invokeMethod(
            m_object,
            [this] {
                // A named connection is separate from the shared sessionBus(), so requests really
                // cross the bus.
                QDBusConnection bus =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
                // Stops at the first step that fails, for instance when another process owns the
                // service name; the test then ends at its assertion on this flag.
                registered = bus.isConnected() && bus.registerService(kService) &&
                    bus.registerVirtualObject(kPath, m_object);
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakePortal()
    {
        QMetaObject::invokeMethod(
            m_object,
            [this] {
                QDBusConnection bus(m_name);
                bus.unregisterObject(kPath);
                bus.unregisterService(kService);
                QDBusConnection::disconnectFromBus(m_name);
                // Deleted on the thread it lives in, after it has been unregistered, so no message
                // can still be on its way into it.
                delete m_object;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        // A QThread must not be destroyed while it runs.
        m_thread.wait();
    }
    void change(bool enabled)
    {
        // Stored before the signal goes out, so a reader that asks again on the signal gets the
        // new value.
        m_object->enabled = enabled;
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << kGroup << kKey << QVariant::fromValue(QDBusVariant(QVariant::fromValue(enabled)));
        QDBusConnection(m_name).send(signal);
    }

    bool registered = false;

private:
    const QString m_name = QStringLiteral("pictarra-fake-animations-portal");
    QThread m_thread;
    AnimationsPortal *m_object = nullptr;
};

TEST(DesktopAnimations, FollowsThePortalsSettingAndItsChanges)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    // Starts with false because animations stay on without a portal; a false result therefore
    // proves that the setting was read.
    FakePortal portal(false);
    ASSERT_TRUE(portal.registered);
    plugins::QtAppearance appearance;
    app::followDesktopAnimations(appearance);
    // No events are processed in between, so the first value has to be there without waiting for a
    // change signal.
    EXPECT_FALSE(appearance.animationsEnabled());
    EXPECT_TRUE(app::motionPreference().animationsDisabled());

    int changes = 0;
    QObject scope; // ends the connection with this test
    QObject::connect(&app::motionPreference(), &app::MotionPreference::changed, &scope,
                     [&] { ++changes; });
    portal.change(true);
    // Waiting for the count runs the event loop that delivers the signal, and an exact count would
    // also expose a change reported twice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    EXPECT_TRUE(appearance.animationsEnabled());
    EXPECT_FALSE(app::motionPreference().animationsDisabled());
    portal.change(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes == 2; }, 5000));
    EXPECT_TRUE(app::motionPreference().animationsDisabled());
    // The preference is shared by the whole process, so it is put back for the tests that follow.
    app::motionPreference().setAnimationsDisabled(false);
}

TEST(DesktopAnimations, WithoutThePortalAnimationsStayOn)
{
    // This holds after the test above too, since its fake gives up the name before it is
    // destroyed.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService))
        << "the test desktop has no portal";
    plugins::QtAppearance appearance;
    EXPECT_TRUE(appearance.animationsEnabled());
}

} // namespace
} // namespace pictarra::testing
