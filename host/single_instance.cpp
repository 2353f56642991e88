#include "host/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace pictarra::host {

namespace {

// Anything longer than this on one connection is not an activation; the peer is dropped.
constexpr qsizetype maxPending = 1024;
// How long a second start waits for a first one that holds the lock but is not listening yet.
constexpr auto notifyPatience = std::chrono::milliseconds(2000);
constexpr auto notifyRetryDelay = std::chrono::milliseconds(50);

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : fd(fd)
    { }
    ~FileDescriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd; }

private:
    int fd;
};

enum class Delivery { Delivered, NobodyListening, Failed };

Delivery deliverOnce(const QByteArray &path, const QByteArray &message)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path))) {
        return Delivery::Failed;
    }
    std::memcpy(address.sun_path, path.constData(), path.size());

    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return Delivery::Failed;
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) !=
        0) {
        return (errno == ECONNREFUSED || errno == ENOENT) ? Delivery::NobodyListening
                                                          : Delivery::Failed;
    }
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n =
            ::send(socket.get(), message.constData() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Delivery::Failed;
        }
        sent += n;
    }
    return Delivery::Delivered;
}

// A folder in the shared temp folder that only this user can enter, made if missing. Anything
// else found under its name (another user's folder, a link, a folder others could write to)
// is refused: whoever can put a lock file there can keep the program from starting.
std::optional<QString> privateTempFolder()
{
    const QString path =
        QDir(QDir::tempPath()).filePath(QStringLiteral("pictarra-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    // Checked on the opened folder itself, so that it cannot be swapped between check and use
    // of the descriptor; O_NOFOLLOW refuses a link.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info
    {
    };
    const bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0;
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return path;
}

} // namespace

SingleInstance::Location SingleInstance::defaultLocation()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return locationIn(runtime);
    }
    if (const std::optional<QString> folder = privateTempFolder()) {
        return locationIn(*folder);
    }
    return {};
}

SingleInstance::Location SingleInstance::locationIn(const QString &directory, const QString &suffix)
{
    const QString base = QDir(directory).filePath(QLatin1String(baseName) + suffix);
    return { base + QStringLiteral(".lock"), base };
}

SingleInstance::SingleInstance(Location location, QObject *parent)
    : QObject(parent)
    , where(std::move(location))
    , lock(where.lockPath)
{
    // Only a dead owner makes the lock stale; an old lock of a live instance is still valid.
    lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::acquire()
{
    if (lock.tryLock(0)) {
        return Role::Primary;
    }
    return lock.error() == QLockFile::LockFailedError ? Role::Secondary : Role::Primary;
}

bool SingleInstance::listen()
{
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (where.socketPath.isEmpty()) {
        return false;
    }
    // We hold the lock, so any socket already there belongs to a dead instance.
    QLocalServer::removeServer(where.socketPath);
    return server->listen(where.socketPath);
}

QString SingleInstance::errorString() const
{
    if (where.socketPath.isEmpty()) {
        return QStringLiteral("there is no XDG_RUNTIME_DIR, and no private folder of this user "
                              "in the temp folder for the instance socket");
    }
    return QStringLiteral("cannot listen on %1: %2")
        .arg(where.socketPath, server ? server->errorString() : QString());
}

bool SingleInstance::notifyRunning(const Location &location, Request request)
{
    const QByteArray path = QFile::encodeName(location.socketPath);
    const QByteArray message =
        QByteArray(request == Request::Capture ? captureMessage : activateMessage) + '\n';
    const auto deadline = std::chrono::steady_clock::now() + notifyPatience;
    for (;;) {
        switch (deliverOnce(path, message)) {
        case Delivery::Delivered:
            return true;
        case Delivery::Failed:
            return false;
        case Delivery::NobodyListening:
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(notifyRetryDelay);
            break;
        }
    }
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Data may have arrived with the connection itself.
        onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        if (line == activateMessage) {
            Q_EMIT activationRequested();
        } else if (line == captureMessage) {
            Q_EMIT captureRequested();
        }
    }
    if (socket->bytesAvailable() > maxPending) {
        socket->abort();
    }
}

} // namespace pictarra::host
