#include "host/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using pictarra::host::SingleInstance;

namespace {

void processEventsUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The process id of a process that has already ended.
qint64 deadProcessId()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

// Leaves a socket file behind with nobody listening on it, as a killed instance does.
void leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), name.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

bool sendRaw(const QString &path, const QByteArray &bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), name.size());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
    ::close(fd);
    return ok;
}

class HostSingleInstance : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    SingleInstance::Location where = SingleInstance::locationIn(dir.path());
};

} // namespace

TEST_F(HostSingleInstance, OnlyTheFirstHolderIsPrimaryUntilItEnds)
{
    auto first = std::make_unique<SingleInstance>(where);
    EXPECT_EQ(first->acquire(), SingleInstance::Role::Primary);
    SingleInstance second(where);
    EXPECT_EQ(second.acquire(), SingleInstance::Role::Secondary);
    first.reset();
    SingleInstance third(where);
    EXPECT_EQ(third.acquire(), SingleInstance::Role::Primary);
}

TEST_F(HostSingleInstance, NamesFollowTheRuntimeFolder)
{
    EXPECT_EQ(where.socketPath, dir.filePath("Norvale.Pictarra"));
    EXPECT_EQ(where.lockPath, dir.filePath("Norvale.Pictarra.lock"));
    const auto shared = SingleInstance::locationIn(dir.path(), "-1000");
    EXPECT_EQ(shared.socketPath, dir.filePath("Norvale.Pictarra-1000"));
}

TEST_F(HostSingleInstance, ADeadInstancesLockAndSocketDoNotBlockAStart)
{
    QFile lock(where.lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadProcessId()) + "\npictarra\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    leaveDeadSocket(where.socketPath);

    SingleInstance instance(where);
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::Primary);
    ASSERT_TRUE(instance.listen());
    int activations = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested, [&] { ++activations; });
    EXPECT_TRUE(SingleInstance::notifyRunning(where));
    processEventsUntil([&] { return activations == 1; });
}

TEST_F(HostSingleInstance, EveryActivationArrivesAndNothingElseCounts)
{
    SingleInstance instance(where);
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::Primary);
    ASSERT_TRUE(instance.listen());
    int activations = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested, [&] { ++activations; });

    // Lines of one connection are read in order, so once the last line of each connection has
    // counted, everything before it has been looked at.
    ASSERT_TRUE(sendRaw(where.socketPath, QByteArray(4096, 'x')));
    ASSERT_TRUE(sendRaw(where.socketPath,
                        "hello\nNorvale.Pictarra.Activate.Not\n\nNorvale.Pictarra.Activate\n"));
    ASSERT_TRUE(
        sendRaw(where.socketPath, "Norvale.Pictarra.Activate\nNorvale.Pictarra.Activate\n"));
    EXPECT_TRUE(SingleInstance::notifyRunning(where));
    processEventsUntil([&] { return activations >= 4; });
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 4);
}

TEST_F(HostSingleInstance, NobodyListeningMeansTheMessageIsDropped)
{
    SingleInstance holder(where);
    ASSERT_EQ(holder.acquire(), SingleInstance::Role::Primary);
    EXPECT_FALSE(SingleInstance::notifyRunning(where));
    leaveDeadSocket(where.socketPath);
    EXPECT_FALSE(SingleInstance::notifyRunning(where));
}

TEST_F(HostSingleInstance, AnUnusableLockFolderStillStartsTheProgram)
{
    SingleInstance instance(SingleInstance::locationIn(dir.filePath("missing/folder")));
    EXPECT_EQ(instance.acquire(), SingleInstance::Role::Primary);
}
