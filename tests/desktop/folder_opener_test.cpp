// Showing a folder through the file manager's own interface on the session bus.
#include "app/services/folder_opener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace pictarra::testing {
namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

// A file manager that notes the folders it is asked to show, answering on a thread and
// connection of its own as a separate process would.
class FileManager final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Anything but ShowFolders is reported to Qt as not handled.
        if (message.interface() != kInterface || message.member() != QLatin1String("ShowFolders"))
            return false;
        const QList<QVariant> args = message.arguments();
        {
            // The lists are written on the file manager's thread and read by the test. The lock is
            // released before the reply is sent.
            QMutexLocker lock(&mutex);
            if (args.size() == 2) {
                shown << args[0].toStringList();
                startupIds << args[1].toString();
            }
        }
        // Replied to even when the arguments were not the expected two, so the caller finishes and
        // the test fails on the empty list instead of hanging.
        connection.send(message.createReply());
        return true;
    }

    QMutex mutex;
    QStringList shown;
    QStringList startupIds;
};

// Runs the file manager on its own thread. Both blocking calls wait for that thread, so
// registration is settled when the constructor returns and the object is gone when the destructor
// does.
class FakeFileManager
{
public:
    FakeFileManager()
    {
        object->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            object,
            [this] {
                QDBusConnection bus =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
                registered = bus.isConnected() && bus.registerService(kService) &&
                    bus.registerVirtualObject(kPath, object);
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakeFileManager()
    {
        QMetaObject::invokeMethod(
            object,
            [this] {
                QDBusConnection bus(m_name);
                bus.unregisterObject(kPath);
                bus.unregisterService(kService);
                QDBusConnection::disconnectFromBus(m_name);
                // Deleted on its own thread once the path and the name are off the bus, so no
                // request can reach a dead object.
                delete object;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool registered = false;
    // Created by the member initialiser, so it exists before the constructor's body moves it to
    // the thread. The destructor deletes it.
    FileManager *object = new FileManager;

private:
    const QString m_name = QStringLiteral("pictarra-fake-file-manager");
    QThread m_thread;
};

TEST(FolderOpener, AsksTheFileManagerToShowTheFolderByItsUrl)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.registered);
    QTemporaryDir dir;
    // A name that a URL must escape.
    const QString folder = dir.filePath(QStringLiteral("Videos/Pictarra #1"));

    // Runs the event loop until the coroutine has finished; an exception from it would surface
    // here.
    EXPECT_NO_THROW(QCoro::waitFor(app::showFolderInFileManager(folder)));

    // Declared after the fake, so it unlocks before the fake deletes the object that holds the
    // mutex.
    QMutexLocker lock(&fileManager.object->mutex);
    ASSERT_EQ(fileManager.object->shown.size(), 1);
    // An unescaped # would begin the URL's fragment, and the path read back would then end before
    // it.
    EXPECT_EQ(QUrl(fileManager.object->shown[0]).toLocalFile(), folder);
    EXPECT_TRUE(fileManager.object->shown[0].startsWith("file:///"));
    EXPECT_EQ(fileManager.object->startupIds, QStringList { QString() });
}

} // namespace
} // namespace pictarra::testing
