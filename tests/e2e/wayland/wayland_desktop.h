#pragma once

#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace pictarra::e2e {

// The headless sway desktop the Wayland tests run on, seen from outside as a user's tools see
// it: swaymsg, grim, wl-paste and a virtual pointer.
struct SwayWindow
{
    QString appId;
    QString name;
    QRect rect;
    bool fullScreen = false;
    bool visible = false;
    QString output;
    bool focused = false;
};

std::vector<SwayWindow> swayWindows();
std::optional<SwayWindow> swayWindow(const QString &appId, const QString &name = {});
// The output's layout rectangle (logical pixels) by name.
QRect outputRect(const QString &name);

// Runs a program and gives its standard output; empty on failure.
QByteArray runTool(const QString &program, const QStringList &arguments, int timeoutMs = 15000);

QImage grimOutput(const QString &output);
// Shows `picture` (of the output's physical size) as the output's background; true once the
// output shows it.
bool setBackground(const QString &output, const QImage &picture);

// Clicks and drags in layout coordinates with a virtual pointer.
bool pointerClick(QPoint at);
bool pointerDrag(QPoint from, QPoint to);
// Presses a key on the focused window (wtype's key names), with `modifier` held if one is given
// (wtype's: ctrl, shift, alt, logo).
bool pressKey(const QString &key, const QString &modifier = {});
// Types `text` into the focused window.
bool typeText(const QString &text);

QImage noisePicture(QSize size, quint32 seed);

class ChildProcess;
// A session bus of the test's own, with nothing on it and nothing it could start: the desktop's
// bus would start the real portal. Returns the bus daemon; `address` is where it listens.
std::unique_ptr<ChildProcess> startPrivateBus(const QString &name, QString &address);

} // namespace pictarra::e2e
