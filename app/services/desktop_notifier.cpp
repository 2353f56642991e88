#include "app/services/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace pictarra::app {

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{ }

void DesktopNotifier::notify(const QString &message)
{
    if (m_waiting) {
        m_next = message;
        return;
    }
    send(message);
}

void DesktopNotifier::send(const QString &message)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    // A notification server that is installed but not running is not started for this.
    call.setAutoStartService(false);
    // The message is the summary: the body may be read as markup, and paths and links hold
    // characters that markup would eat.
    call << QStringLiteral("Pictarra") << m_shownId << QStringLiteral("pictarra") << message
         << QString() << QStringList()
         << QVariantMap { { QStringLiteral("desktop-entry"), QStringLiteral("pictarra") } }
         << qint32(-1);
    m_waiting = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                // No server: nothing was shown, and there is nobody to tell.
                if (!reply.isError())
                    m_shownId = reply.value();
                m_waiting = false;
                if (std::optional<QString> next = std::exchange(m_next, std::nullopt))
                    send(*next);
            });
}

} // namespace pictarra::app
