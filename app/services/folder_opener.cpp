/*
 * Tries two ways in turn to show a folder, and the second runs only when the first is unavailable
 * or fails. The task suspends while it waits for the D-Bus reply.
 */
#include "app/services/folder_opener.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QUrl>

#include <stdexcept>

namespace pictarra::app {

QCoro::Task<> showFolderInFileManager(QString folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
        call << QStringList { url.toString() } << QString();
        QDBusPendingCall pending = bus.asyncCall(call);
        const QDBusMessage reply = co_await pending;
        // An error reply, such as when no file manager owns the name, falls through to the
        // desktop's handler.
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return;
    }
    if (!QDesktopServices::openUrl(url))
        throw std::runtime_error("no file manager is set up to show folders");
}

} // namespace pictarra::app
