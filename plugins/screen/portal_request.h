#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace pictarra::plugins {

// One request to a desktop portal and its answer. It listens on the request's path before the
// call goes out (the path follows from the caller's bus name and the `handle_token` option), so
// that a portal answering at once is never missed, and it gives up after `timeout`.
class PortalRequest final : public QObject
{
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, const QString &token, std::chrono::milliseconds timeout);
    ~PortalRequest() override;

    const QString &token() const { return m_token; }
    // Listens on the handle the portal returned, where it differs from the path expected (an old
    // portal that ignores handle_token).
    void follow(const QDBusObjectPath &handle);
    // Ends the wait without an answer (the call itself failed).
    void abandon();

    bool isFinished() const { return m_finished; }
    // The portal's response code (0 success, 1 cancelled by the user, 2 ended otherwise); none
    // when the time ran out or the request was abandoned.
    std::optional<uint> response() const { return m_response; }
    const QVariantMap &results() const { return m_results; }

    static QString requestPath(const QDBusConnection &bus, const QString &token);

Q_SIGNALS:
    void finished();

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results);

private:
    bool listen(const QString &path);
    void unlisten();
    void finish();

    QDBusConnection m_bus;
    QString m_token;
    QString m_path;
    QTimer m_deadline;
    bool m_finished = false;
    std::optional<uint> m_response;
    QVariantMap m_results;
};

} // namespace pictarra::plugins
