#pragma once

#include "host/instance_messages.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace pictarra::host {

// One running instance per user session: a lock file decides who runs, and a local socket next
// to it carries the wake-up of every later start to the running one.
//
// The lock is taken without a QCoreApplication (a second start must not need a display); the
// server side needs the application's event loop.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role { Primary, Secondary };

    // Where the lock and the socket live: $XDG_RUNTIME_DIR, or without one a folder of this
    // user's own in the temp folder (made with mode 0700; one that is not a real folder owned by
    // this user and closed to everybody else is never used). Empty paths when there is no such
    // place: the program then runs without the one-instance guarantee.
    struct Location
    {
        QString lockPath;
        QString socketPath;
    };
    static Location defaultLocation();
    static Location locationIn(const QString &directory, const QString &suffix = {});

    static inline const char *const baseName = instance::socketName;
    static inline const char *const activateMessage = instance::activateMessage;
    static inline const char *const captureMessage = instance::captureMessage;

    // What a later start asks of the running instance.
    enum class Request { Activate, Capture };

    explicit SingleInstance(Location location, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or learns that a live instance holds it. A lock left by a dead process is
    // taken over. When the lock cannot be created at all the caller runs as Primary, without the
    // one-instance guarantee.
    Role acquire();

    // Primary: replaces whatever socket a dead instance left and starts accepting activations.
    // False when it cannot; errorString() then says why.
    bool listen();
    QString errorString() const;

    // Secondary: tells the running instance to come forward (or to capture). Waits a short while
    // for a primary that holds the lock but is not listening yet; false when nobody took the
    // message.
    static bool notifyRunning(const Location &location, Request request = Request::Activate);

    const Location &location() const { return where; }

Q_SIGNALS:
    // One per activation received, in arrival order.
    void activationRequested();
    void captureRequested();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    Location where;
    QLockFile lock;
    std::unique_ptr<QLocalServer> server;
};

} // namespace pictarra::host
