/*
 * Picks the Qt platform for a Wayland session and explains the limits when the user has chosen
 * XWayland. A DisplayChoice carries the decision from the first step, which runs before Qt reads
 * the environment, to the two that follow once the application exists.
 */
#include "host/display_platform.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>

namespace pictarra::host {

namespace {

// Either variable is enough on its own.
bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE")
            .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

QString noticeMarkerPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("wayland-notice"));
}

} // namespace

DisplayChoice chooseDisplayPlatform()
{
    if (!isWaylandSession()) {
        // The default choice has no notice and nothing forced, so the later two functions do
        // nothing with it.
        return {};
    }
    DisplayChoice choice;
    // Natively on Wayland: through XWayland, captures would see only X11 windows. A session
    // known only by WAYLAND_DISPLAY would leave Qt on xcb; XWayland stays the fallback where
    // Qt's Wayland platform is missing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
        choice.platformForced = true;
        return choice;
    }
    // Looks at the start of the value only: a user's own "wayland;xcb" brings no notice.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb"))) {
        choice.notice = QStringLiteral(
            "Pictarra is running through XWayland in this Wayland session.\n\n"
            "Screen captures see only X11 windows, and the capture shortcut works only while an "
            "X11 window has focus.");
    }
    return choice;
}

void restoreDisplayEnvironment(const DisplayChoice &choice)
{
    if (choice.platformForced) {
        // Removing the variable is enough, because it was set here only when it had been unset or
        // empty.
        qunsetenv("QT_QPA_PLATFORM");
    }
}

void showDisplayNoticeOnce(const DisplayChoice &choice)
{
    if (choice.notice.isEmpty()) {
        return;
    }
    const QString marker = noticeMarkerPath();
    // Without a writable folder, or if the marker cannot be created, the notice still appears and
    // will appear again at the next start.
    if (!marker.isEmpty()) {
        if (QFile::exists(marker)) {
            return;
        }
        QDir().mkpath(QFileInfo(marker).absolutePath());
        QFile file(marker);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(choice.notice.toUtf8());
        }
    }
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Pictarra"), choice.notice,
                                QMessageBox::Ok);
    // The box has no parent and show() returns immediately, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace pictarra::host
