#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace pictarra::app {

// Messages the user would otherwise miss, because the window that would show them has gone, as
// desktop notifications through the notification server on the session bus. Each replaces the
// one before, so a row of captures leaves one notification, not a stack. Without a server
// (or a bus) nothing is shown and nothing is started.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";

    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);

    void notify(const QString &message);

    // The server's id of the notification shown last; 0 before the first one was shown.
    uint shownId() const { return m_shownId; }

private:
    void send(const QString &message);

    QDBusConnection m_bus;
    uint m_shownId = 0;
    bool m_waiting = false;
    // A message that came while the server had not yet answered the last one: it must know
    // that one's id to replace it.
    std::optional<QString> m_next;
};

} // namespace pictarra::app
