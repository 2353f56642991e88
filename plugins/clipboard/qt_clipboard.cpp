#include "plugins/clipboard/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace pictarra::plugins {

namespace {

void put(QMimeData *data)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        delete data;
        throw std::runtime_error("there is no desktop session to hold the clipboard");
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // X11 orders claims by the time of the user's action: a program that took the clipboard
    // after the event we act on keeps it, and Qt only warns. Asking for the data back goes to
    // the server: we are handed our own item only while we really own the clipboard.
    if (clipboard->mimeData(QClipboard::Clipboard) != data)
        throw std::runtime_error("another program took the clipboard in the meantime");
}

} // namespace

void QtClipboard::writePng(const QByteArray &png)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    put(data);
}

void QtClipboard::writeText(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    put(data);
}

} // namespace pictarra::plugins
