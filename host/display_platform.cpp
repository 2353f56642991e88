#include "host/display_platform.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>

namespace pictarra::host {

namespace {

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
        return {};
    }
    DisplayChoice choice;
    const bool haveX = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (haveX && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        choice.platformForced = true;
    }
    const bool onX = qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb"));
    if (onX) {
        choice.notice = QStringLiteral(
            "Pictarra is running through XWayland in this Wayland session.\n\n"
            "Screen captures see only X11 windows, and the capture shortcut works only while an "
            "X11 window has focus.");
    } else {
        // The capture shortcut is explained by the application, which knows whether it could
        // take one.
        choice.notice = QStringLiteral(
            "Pictarra needs an X11 display to capture the screen, and this Wayland session has "
            "none it can use.\n\nScreen capture is not available.");
    }
    return choice;
}

void restoreDisplayEnvironment(const DisplayChoice &choice)
{
    if (choice.platformForced) {
        qunsetenv("QT_QPA_PLATFORM");
    }
}

void showDisplayNoticeOnce(const DisplayChoice &choice)
{
    if (choice.notice.isEmpty()) {
        return;
    }
    const QString marker = noticeMarkerPath();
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
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace pictarra::host
