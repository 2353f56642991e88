/*
 * Serves the colour-scheme setting over D-Bus from a worker thread, so that a test can switch the
 * value and count how often it was read. The FakePortal constructor moves a PortalSettings to that
 * thread and registers it there; QtDBus then runs handleMessage on the same thread. change() and
 * reads() run on the caller's thread and reach the handler through its atomics. Destruction undoes
 * the registration on the portal's thread before stopping it.
 */
#include "tests/e2e/support/fake_portal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <atomic>

namespace pictarra::e2e {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

} // namespace

// Answers ReadOne for the colour scheme; everything else is not found.
class PortalSettings final : public QDBusVirtualObject
{
public:
    // Atomic because change() stores it from the caller's thread while handleMessage loads it on
    // the portal's thread.
    std::atomic<uint> colorScheme { 0 };
    std::atomic<int> reads { 0 };

    QString introspect(const QString &) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.Settings\">"
            "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
            "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/>"
            "<arg type=\"v\"/></signal></interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // False tells QtDBus that the call was not handled here. The interface comparison is
        // exact, so a call sent without an interface name ends here too and is not counted.
        if (message.interface() != kSettingsInterface || message.member() != "ReadOne")
            return false;
        // Counted before the arguments are checked, so a ReadOne for some other key raises reads()
        // as well.
        ++reads;
        const QList<QVariant> args = message.arguments();
        if (args.size() == 2 && args[0].toString() == kGroup && args[1].toString() == kKey) {
            // The QDBusVariant wrapper gives the reply the signature `v` that introspect()
            // declares; without it a bare `u` would go out.
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(colorScheme))))));
        } else {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("none")));
        }
        return true;
    }
};

FakePortal::FakePortal(uint scheme)
{
    // Created without a parent, since moveToThread refuses an object that has one. The destructor
    // therefore deletes it by hand.
    m_settings = new PortalSettings;
    m_settings->colorScheme = scheme;
    m_settings->moveToThread(&m_thread);
    // The thread's event loop has to run before the blocking call below, which would otherwise
    // wait forever.
    m_thread.start();
    // Set up on the portal's thread: QtDBus delivers calls in the thread the object lives in.
    QMetaObject::invokeMethod(
        m_settings,
        [this] {
            QDBusConnection bus =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
            // The chain stops at the first failure: if the service name cannot be claimed, the
            // object is not exported and `registered` stays false.
            registered = bus.isConnected() && bus.registerService(kPortalService) &&
                bus.registerVirtualObject(kPortalPath, m_settings);
        },
        Qt::BlockingQueuedConnection);
}

FakePortal::~FakePortal()
{
    // Blocks until the clean-up has run, so the object dies on its own thread and the loop is
    // still there to execute it.
    QMetaObject::invokeMethod(
        m_settings,
        [this] {
            QDBusConnection bus(m_name);
            bus.unregisterObject(kPortalPath);
            bus.unregisterService(kPortalService);
            QDBusConnection::disconnectFromBus(m_name);
            delete m_settings;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    // A QThread must have finished before it is destroyed, and m_thread is destroyed right after
    // this body.
    m_thread.wait();
}

void FakePortal::change(uint scheme)
{
    // Stored before the signal goes out, so a client that answers SettingChanged with ReadOne gets
    // the new value.
    m_settings->colorScheme = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, kSettingsInterface,
                                                     QStringLiteral("SettingChanged"));
    signal << kGroup << kKey << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    QDBusConnection(m_name).send(signal);
}

int FakePortal::reads() const
{
    return m_settings->reads;
}

} // namespace pictarra::e2e
