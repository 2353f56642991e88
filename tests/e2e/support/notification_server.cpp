/*
 * Plays the org.freedesktop.Notifications service for tests by exporting its slots on a named bus
 * connection. QtDBus turns incoming calls into slot calls; Notify appends a record to `received`
 * and answers with an id. The calls arrive through the event loop of the thread the object lives
 * in, so a test has to keep that loop turning while it waits.
 */
#include "tests/e2e/support/notification_server.h"

namespace pictarra::e2e {

namespace {
const QString kConnection = QStringLiteral("pictarra-test-notification-server");
const QString kService = QStringLiteral("org.freedesktop.Notifications");
} // namespace

NotificationServer::NotificationServer()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection))
{
    // The object is exported before the name is claimed, so a client that sees the name appear
    // already finds something to call.
    m_registered = m_bus.isConnected() &&
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                             QDBusConnection::ExportAllSlots) &&
        m_bus.registerService(kService);
}

NotificationServer::~NotificationServer()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(kConnection);
}

uint NotificationServer::Notify(const QString &appName, uint replacesId, const QString &,
                                const QString &summary, const QString &body, const QStringList &,
                                const QVariantMap &hints, int)
{
    // As the protocol asks: a known id is replaced and kept, anything else gets a new one.
    const bool known = replacesId != 0 && replacesId <= m_lastId;
    // With m_lastId at 2, replacesId 2 returns 2, while 0 or 5 returns 3.
    const uint id = known ? replacesId : ++m_lastId;
    // A replacement is appended as a further entry; the earlier record stays as it was.
    received.push_back({ appName, replacesId, summary, body, hints, id });
    return id;
}

void NotificationServer::CloseNotification(uint) { }

QStringList NotificationServer::GetCapabilities()
{
    return { QStringLiteral("body") };
}

// QtDBus sends the return value first and the reference parameters after it, so the parameter
// order fixes the order of the reply: name, vendor, version, spec version.
QString NotificationServer::GetServerInformation(QString &vendor, QString &version,
                                                 QString &specVersion)
{
    vendor = QStringLiteral("Pictarra tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("pictarra-test-notifications");
}

} // namespace pictarra::e2e
