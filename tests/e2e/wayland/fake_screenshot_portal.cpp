/*
 * Answers Screenshot calls over D-Bus with a request path, then sends that path's Response signal
 * from a timer, recording each call for the test to check.
 */
#include "tests/e2e/wayland/fake_screenshot_portal.h"

#include <QDBusMessage>
#include <QTimer>

namespace pictarra::e2e {

FakeScreenshotPortal::FakeScreenshotPortal(QDBusConnection bus, int response)
    : m_bus(std::move(bus))
    , m_response(response)
{ }

bool FakeScreenshotPortal::registerOn()
{
    // The object goes up before the name is claimed, so whoever sees the name finds the object
    // there.
    return m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                QDBusConnection::ExportAllSlots) &&
        m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QDBusObjectPath FakeScreenshotPortal::Screenshot(const QString &, const QVariantMap &options)
{
    ++m_requests;
    m_lastOptions = options;
    // The caller's unique name becomes a path element: ":1.42" gives "1_42".
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    // A negative code still returns the path, but no signal follows.
    if (m_response >= 0) {
        // After the reply, as a real portal does.
        QTimer::singleShot(20, this, [this, path] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // The cast makes the first argument a D-Bus uint32, as the Response signature
            // requires.
            signal << uint(m_response) << QVariantMap();
            m_bus.send(signal);
        });
    }
    return QDBusObjectPath(path);
}

} // namespace pictarra::e2e
