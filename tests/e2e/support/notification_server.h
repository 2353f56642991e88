#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace pictarra::e2e {

// A notification server on the desktop's session bus, on a bus connection of its own, so that
// a program (or this process) reaches it through the bus daemon as it would reach any other.
// It shows nothing; it keeps what it was asked to show.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification
    {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QVariantMap hints;
        uint id = 0; // what the server answered
    };

    NotificationServer();
    ~NotificationServer() override;

    // True once the server owns its name on the bus.
    bool isRegistered() const { return m_registered; }

    std::vector<Notification> received;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    uint m_lastId = 0;
};

} // namespace pictarra::e2e
