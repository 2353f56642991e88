/*
 * Waits for the Response signal of a desktop portal request and reports the end through
 * finished(). An answer, the timeout and abandon() all meet in finish(), which lets only the first
 * of them through.
 */
#include "plugins/screen/portal_request.h"

namespace pictarra::plugins {

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, const QString &token,
                             std::chrono::milliseconds timeout)
    : m_bus(std::move(bus))
    , m_token(token)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &PortalRequest::finish);
    m_deadline.start(timeout);
    // The path follows from the bus name and the token, so listening can start before the portal
    // has returned a handle.
    listen(requestPath(m_bus, m_token));
}

PortalRequest::~PortalRequest()
{
    unlisten();
}

QString PortalRequest::requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService();
    // A unique name such as :1.42 becomes 1_42, the form portals use in request paths.
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalRequest::listen(const QString &path)
{
    m_path = path;
    return m_bus.connect(QString(), path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::unlisten()
{
    if (m_path.isEmpty())
        return;
    m_bus.disconnect(QString(), m_path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_path.clear();
}

// Moves the subscription when the portal's handle differs from the predicted path.
void PortalRequest::follow(const QDBusObjectPath &handle)
{
    if (m_finished || handle.path().isEmpty() || handle.path() == m_path)
        return;
    unlisten();
    listen(handle.path());
}

void PortalRequest::abandon()
{
    finish();
}

void PortalRequest::onResponse(uint response, const QVariantMap &results)
{
    if (m_finished)
        return;
    // Stored before finish() so that slots on finished() find the answer in place.
    m_response = response;
    m_results = results;
    finish();
}

void PortalRequest::finish()
{
    if (m_finished)
        return;
    // Set before the signal goes out, so a slot that calls abandon() does not emit it again.
    m_finished = true;
    m_deadline.stop();
    unlisten();
    Q_EMIT finished();
}

} // namespace pictarra::plugins
