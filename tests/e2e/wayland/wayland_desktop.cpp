/*
 * Drives and observes a sway desktop by running command-line tools: swaymsg for windows and
 * outputs, grim for pixels, wtype for keys and a helper program for the pointer. The queries go
 * through runTool and ask the desktop again on each call, so a result is a snapshot that may
 * already be old. A failed tool gives empty output, which the window, rectangle and image queries
 * turn into an empty result, not an error. The input functions report that their tool succeeded,
 * not that a window reacted, so a caller has to wait for the effect.
 */
#include "tests/e2e/wayland/wayland_desktop.h"

#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>

namespace pictarra::e2e {

namespace {

void collect(const QJsonObject &node, const QString &output, std::vector<SwayWindow> &out)
{
    // An output node names itself for everything beneath it; other nodes pass on the name they
    // were given.
    const QString here =
        node.value("type").toString() == "output" ? node.value("name").toString() : output;
    // Plain containers and XWayland windows carry no app_id string, so they are not recorded, but
    // their children are still visited.
    if (node.contains("app_id") && !node.value("app_id").isNull()) {
        const QJsonObject r = node.value("rect").toObject();
        out.push_back({ node.value("app_id").toString(), node.value("name").toString(),
                        QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                              r.value("height").toInt()),
                        node.value("fullscreen_mode").toInt() != 0, node.value("visible").toBool(),
                        here, node.value("focused").toBool() });
    }
    // sway lists floating windows apart from tiled ones; without the second key, floating dialogs
    // would be missed.
    for (const char *key : { "nodes", "floating_nodes" })
        for (const QJsonValue &child : node.value(key).toArray())
            collect(child.toObject(), here, out);
}

// The layout's size, which the virtual pointer's positions are relative to.
QSize layoutSize()
{
    QRect all;
    const QJsonArray outputs =
        QJsonDocument::fromJson(runTool("swaymsg", { "-r", "-t", "get_outputs" })).array();
    for (const QJsonValue &o : outputs) {
        const QJsonObject r = o.toObject().value("rect").toObject();
        // Uniting with a null rectangle gives the other one, so the first output needs no special
        // case. Outputs of 1280x720 at (0, 0) and 640x360 at (1280, 0) give 1920x720.
        all |= QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                     r.value("height").toInt());
    }
    return all.size();
}

bool runPointer(const QStringList &arguments)
{
    const QSize size = layoutSize();
    QProcess pointer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The helper exits with code 2 if this variable is missing or is not of the form WxH.
    environment.insert("WAYLAND_POINTER_EXTENT",
                       QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    pointer.setProcessEnvironment(environment);
    pointer.start(helperPath("wayland_pointer"), arguments);
    return pointer.waitForFinished(15000) && pointer.exitStatus() == QProcess::NormalExit &&
        pointer.exitCode() == 0;
}

// wtype sends its own keymap first each time: a moment for the window to take it.
bool runWtype(QStringList arguments)
{
    QProcess wtype;
    wtype.start("wtype", QStringList { "-s", "200" } + arguments);
    return wtype.waitForFinished(15000) && wtype.exitStatus() == QProcess::NormalExit &&
        wtype.exitCode() == 0;
}

} // namespace

QByteArray runTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    // Standard output is parsed as JSON or decoded as PNG, so error messages must not be mixed
    // into it.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // Covers a program that did not start or ran out of time, one that crashed, and one that
    // reported failure.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

std::vector<SwayWindow> swayWindows()
{
    std::vector<SwayWindow> windows;
    const QJsonDocument tree =
        QJsonDocument::fromJson(runTool("swaymsg", { "-r", "-t", "get_tree" }));
    collect(tree.object(), {}, windows);
    return windows;
}

// An empty `name` matches any title. If several windows match, the first in tree order is
// returned.
std::optional<SwayWindow> swayWindow(const QString &appId, const QString &name)
{
    for (const SwayWindow &w : swayWindows())
        if (w.appId == appId && (name.isEmpty() || w.name == name))
            return w;
    return std::nullopt;
}

// Gives a null rectangle if the name is unknown or swaymsg fails.
QRect outputRect(const QString &name)
{
    const QJsonArray outputs =
        QJsonDocument::fromJson(runTool("swaymsg", { "-r", "-t", "get_outputs" })).array();
    for (const QJsonValue &o : outputs) {
        if (o.toObject().value("name").toString() != name)
            continue;
        const QJsonObject r = o.toObject().value("rect").toObject();
        return QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                     r.value("height").toInt());
    }
    return {};
}

QImage grimOutput(const QString &output)
{
    const QByteArray png = runTool("grim", { "-o", output, "-" });
    // A fixed format lets tests compare images with == and with noisePicture, which uses the same
    // one.
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

bool setBackground(const QString &output, const QImage &picture)
{
    // Named after the output, so each output keeps its own file and a later call overwrites it.
    const QString path = QDir(QDir::tempPath()).filePath(output + "-background.png");
    if (!picture.save(path, "PNG"))
        return false;
    if (runTool("swaymsg", { "output", output, "bg", path, "stretch" }).isNull())
        return false;
    // A new background program draws it a moment later, and the output may show neither the old
    // background nor the new one in between.
    const QPoint far(picture.width() - 5, picture.height() - 5);
    // The size is compared first, so the pixel reads stay within the image. For 1280x720 the
    // points are (5, 5) and (1275, 715).
    return waitUntil([&] {
        const QImage shown = grimOutput(output);
        return shown.size() == picture.size() && shown.pixel(5, 5) == picture.pixel(5, 5) &&
            shown.pixel(far) == picture.pixel(far);
    });
}

bool pointerClick(QPoint at)
{
    return runPointer({ "click", QString::number(at.x()), QString::number(at.y()) });
}

bool pointerDrag(QPoint from, QPoint to)
{
    // The helper holds the button through eight even steps: from x 100 to 180 it passes 110, 120
    // and so on.
    return runPointer({ "drag", QString::number(from.x()), QString::number(from.y()),
                        QString::number(to.x()), QString::number(to.y()) });
}

bool pressKey(const QString &key, const QString &modifier)
{
    // wtype works through its arguments in order: hold the modifier, press the key, release the
    // modifier.
    return modifier.isEmpty() ? runWtype({ "-k", key })
                              : runWtype({ "-M", modifier, "-k", key, "-m", modifier });
}

bool typeText(const QString &text)
{
    return runWtype({ text });
}

QImage noisePicture(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    // The top byte is forced to opaque and the rest is random: 0x12345678 becomes 0xFF345678. The
    // same size and seed give the same picture.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xFF000000u | (random.generate() & 0xFFFFFFu));
    return image;
}

std::unique_ptr<ChildProcess> startPrivateBus(const QString &name, QString &address)
{
    const QDir folder(QDir::tempPath());
    address = QStringLiteral("unix:path=%1").arg(folder.filePath(name));
    const QString config = folder.filePath(name + ".conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    // No service directory is listed, so the bus has nothing to activate, and the policy lets a
    // client own any name.
    file.write(QStringLiteral("<busconfig><type>session</type><listen>%1</listen>"
                              "<auth>EXTERNAL</auth><policy context=\"default\">"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                              "</busconfig>\n")
                   .arg(address)
                   .toUtf8());
    // Closing flushes the configuration to disk before the daemon reads it.
    file.close();
    // With --nofork the daemon stays the direct child, so the returned object stands for the bus
    // itself.
    auto bus = std::make_unique<ChildProcess>(
        "dbus-daemon", QStringList { "--nofork", "--config-file=" + config });
    if (!bus->start())
        return nullptr;
    return bus;
}

} // namespace pictarra::e2e
