/*
 * Runs SingleInstance against real lock files and Unix sockets in temporary folders. An instance
 * first takes the lock with acquire, then listens; requests sent with notifyRunning come out as
 * its signals once the event loop runs, so the tests send first and process events afterwards.
 * Helpers on raw sockets make what the class would not send itself, such as malformed lines and a
 * socket left by a dead process. The last tests cover the folder chosen when XDG_RUNTIME_DIR is
 * not set.
 */
#include "host/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using pictarra::host::SingleInstance;

namespace {

// Waits without a time limit, so a signal that never comes shows as a hanging test and not as a
// failed check.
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
    // _exit ends the child without running the exit handlers or flushing the output buffers it
    // copied from the test process.
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    // The child has been waited for by now, so not even a zombie holds this id.
    return child;
}

// Leaves a socket file behind with nobody listening on it, as a killed instance does.
void leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-filled, so the name copied in below ends with a null byte. The path has to be short
    // enough to leave room for that byte in sun_path.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), name.size());
    // bind creates the socket file and close does not remove it. As listen is never called,
    // connecting to the file is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

// Sends the bytes over a connection of their own and closes it without waiting for a reader. True
// means the kernel took all the bytes, not that the instance has read them.
bool sendRaw(const QString &path, const QByteArray &bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), name.size());
    // The kernel queues the connection for a listening socket, so this works before the event loop
    // runs. MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would
    // end the test.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
    ::close(fd);
    return ok;
}

class HostSingleInstance : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it.
    SingleInstance::Location where = SingleInstance::locationIn(dir.path());
};

} // namespace

TEST_F(HostSingleInstance, OnlyTheFirstHolderIsPrimaryUntilItEnds)
{
    auto first = std::make_unique<SingleInstance>(where);
    EXPECT_EQ(first->acquire(), SingleInstance::Role::Primary);
    SingleInstance second(where);
    EXPECT_EQ(second.acquire(), SingleInstance::Role::Secondary);
    // Destroying the holder frees the lock. The second instance is still alive here, so the next
    // check also shows that a refused instance keeps no claim on it.
    first.reset();
    SingleInstance third(where);
    EXPECT_EQ(third.acquire(), SingleInstance::Role::Primary);
}

TEST_F(HostSingleInstance, NamesFollowTheRuntimeFolder)
{
    EXPECT_EQ(where.socketPath, dir.filePath("Norvale.Pictarra"));
    EXPECT_EQ(where.lockPath, dir.filePath("Norvale.Pictarra.lock"));
    // The optional second argument goes straight onto the end of the socket name.
    const auto shared = SingleInstance::locationIn(dir.path(), "-1000");
    EXPECT_EQ(shared.socketPath, dir.filePath("Norvale.Pictarra-1000"));
}

TEST_F(HostSingleInstance, ADeadInstancesLockAndSocketDoNotBlockAStart)
{
    QFile lock(where.lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock names a process that has ended, on this machine. The host name matters because a
    // process id can only be checked on the machine it belongs to.
    lock.write(QByteArray::number(deadProcessId()) + "\npictarra\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // Binding to a path that already exists fails, so listen has to get the old file out of the
    // way first.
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
    // Of these four lines only the last counts: a foreign word, a name that merely starts like the
    // request and an empty line are skipped, and the connection stays usable after them.
    ASSERT_TRUE(sendRaw(where.socketPath,
                        "hello\nNorvale.Pictarra.Activate.Not\n\nNorvale.Pictarra.Activate\n"));
    ASSERT_TRUE(
        sendRaw(where.socketPath, "Norvale.Pictarra.Activate\nNorvale.Pictarra.Activate\n"));
    EXPECT_TRUE(SingleInstance::notifyRunning(where));
    processEventsUntil([&] { return activations >= 4; });
    QCoreApplication::processEvents();
    // The connections add 0, 1 and 2 activations and notifyRunning adds 1, which makes 4.
    EXPECT_EQ(activations, 4);
}

TEST_F(HostSingleInstance, CaptureRequestsArriveApartAndMalformedOnesChangeNothing)
{
    SingleInstance instance(where);
    ASSERT_EQ(instance.acquire(), SingleInstance::Role::Primary);
    ASSERT_TRUE(instance.listen());
    int activations = 0;
    int captures = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested, [&] { ++activations; });
    QObject::connect(&instance, &SingleInstance::captureRequested, [&] { ++captures; });

    // Near misses, a capture without its line end (the peer left mid-message), and an over-long
    // line that hides a capture request at its end.
    ASSERT_TRUE(sendRaw(where.socketPath,
                        "Norvale.Pictarra.capture\nNorvale.Pictarra.Capture2\ncapture\n"));
    ASSERT_TRUE(sendRaw(where.socketPath, "Norvale.Pictarra.Capture"));
    // The request must not be picked out of the tail: the whole line is one message, and it does
    // not match.
    ASSERT_TRUE(sendRaw(where.socketPath, QByteArray(4096, 'x') + "Norvale.Pictarra.Capture\n"));
    ASSERT_TRUE(sendRaw(where.socketPath, "Norvale.Pictarra.Capture\n"));
    // Without the second argument notifyRunning asks for an activation, so the capture has to be
    // named.
    EXPECT_TRUE(SingleInstance::notifyRunning(where, SingleInstance::Request::Capture));
    processEventsUntil([&] { return captures >= 2; });
    QCoreApplication::processEvents();
    // One comes from the complete raw line and one from notifyRunning; the unfinished and the
    // over-long requests add nothing.
    EXPECT_EQ(captures, 2);
    EXPECT_EQ(activations, 0);
}

// Covers both ways of having no listener: first there is no socket file at all, then there is one
// that refuses connections. notifyRunning has to return false for each.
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
    // The parent folder does not exist, so no lock file can be created there. acquire still
    // answers Primary, because a lock that cannot be made must not keep the user from starting the
    // program.
    SingleInstance instance(SingleInstance::locationIn(dir.filePath("missing/folder")));
    EXPECT_EQ(instance.acquire(), SingleInstance::Role::Primary);
}

namespace {

// Points the lock at the shared temp folder, as a session without XDG_RUNTIME_DIR does.
class NoRuntimeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Both values are saved before either variable is changed, for TearDown to put back.
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        savedTmp = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        // An unset variable also reads as empty, so an empty saved value is taken to mean that
        // TMPDIR was not set.
        if (savedTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    QTemporaryDir tmp;
    QByteArray savedRuntime;
    QByteArray savedTmp;
};

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

TEST_F(NoRuntimeFolder, TheLockLivesInAFolderOnlyThisUserCanEnter)
{
    const SingleInstance::Location location = SingleInstance::defaultLocation();
    const QString folder = folderOf(location.lockPath);
    EXPECT_EQ(folderOf(location.socketPath), folder);
    EXPECT_NE(QDir(folder), QDir(tmp.path())) << "the lock sits in the shared temp folder";
    struct stat info
    {
    };
    // lstat does not follow links, so a link standing in for the folder would fail the directory
    // check below.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    // The mask keeps the nine permission bits. 0700 gives access to the owner alone; a folder with
    // 0755 would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The same folder on the next start, and the instance works there.
    EXPECT_EQ(SingleInstance::defaultLocation().lockPath, location.lockPath);
    SingleInstance instance(location);
    EXPECT_EQ(instance.acquire(), SingleInstance::Role::Primary);
    EXPECT_TRUE(instance.listen());
}

TEST_F(NoRuntimeFolder, AFolderPlantedUnderThatNameIsNeverUsed)
{
    // The first call tells which folder name is used. The folder is then removed so that the test
    // can put other things under the same name.
    const QString folder = folderOf(SingleInstance::defaultLocation().lockPath);
    const QByteArray name = QFile::encodeName(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());

    // A link to a folder the user can write to, and an open folder: neither is private.
    QTemporaryDir elsewhere;
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), name.constData()), 0);
    // The added slash limits the match to paths inside the folder; a sibling whose name only
    // begins the same way would not match.
    EXPECT_FALSE(SingleInstance::defaultLocation().lockPath.startsWith(folder + '/'));
    // Removes the link itself and leaves the folder it points to alone.
    ASSERT_EQ(::unlink(name.constData()), 0);

    ASSERT_EQ(::mkdir(name.constData(), 0777), 0);
    // The umask cuts the mode given to mkdir, for example 0777 to 0755 with a umask of 022, so
    // chmod sets the open mode exactly.
    ASSERT_EQ(::chmod(name.constData(), 0777), 0);
    if (::getuid() == 0) {
        // Another user's folder (only root can make one here).
        ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
        EXPECT_FALSE(SingleInstance::defaultLocation().lockPath.startsWith(folder + '/'));
        // Ownership goes back to the current user so that the next check depends on the open
        // permissions alone.
        ASSERT_EQ(::chown(name.constData(), ::getuid(), ::getgid()), 0);
    }
    // Ours, but others could have put a lock of their own in it while it was open.
    EXPECT_FALSE(SingleInstance::defaultLocation().lockPath.startsWith(folder + '/'));
    // Turning the folder down must still leave a location where the program can take its lock and
    // start.
    SingleInstance instance(SingleInstance::defaultLocation());
    EXPECT_EQ(instance.acquire(), SingleInstance::Role::Primary);
}
