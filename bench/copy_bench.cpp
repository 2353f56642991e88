// Copy, measured from outside the program's event handling: from the moment the editor's Copy
// runs to the moment the X server reports the clipboard as ours, on the test desktop, with a
// whole-monitor region and a few annotations; then once per run another program (xclip) must
// find "image/png" on offer with a picture of the monitor's size. `flameshot full -c` runs in the
// same session: from its start until the clipboard has changed hands and offers "image/png".
//
//   scripts/test-desktop.sh --size 3840x2160x24 -- build/bin/copy_bench [runs]
//   (bench/run-copy-bench.sh does both sizes and the peer's set-up)
#include "app/screens/capture_outputs.h"
#include "app/screens/quickclip_capture_screen.h"
#include "app/services/clipboard_service.h"
#include "plugins/clipboard/qt_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace pictarra::app;

namespace {

struct XConnection
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~XConnection() { xcb_disconnect(c); }
    xcb_atom_t atom(const char *name)
    {
        auto cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(c, cookie, nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    xcb_window_t owner(xcb_atom_t selection)
    {
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr),
            &free);
        return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    }
};

QByteArray xclip(const QString &target, bool serveEvents)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("xclip")),
                  { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                    target, QStringLiteral("-o") });
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
        if (serveEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            process.waitForFinished(5);
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

QImage desktop(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor(40, 80, 140));
    wallpaper.setColorAt(1, QColor(200, 120, 80));
    painter.fillRect(image.rect(), wallpaper);
    painter.setPen(QColor(20, 20, 20));
    for (int y = 40; y < size.height(); y += 24)
        painter.drawText(QPoint(40, y),
                         QStringLiteral("Some text that was on the screen %1").arg(y));
    return image;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-34s median %7.1f ms  min %7.1f ms  max %7.1f ms  (%zu runs)\n", what, median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    XConnection x;
    const xcb_atom_t clipboard = x.atom("CLIPBOARD");
    const QSize size = QGuiApplication::primaryScreen()->size();
    const QImage picture = desktop(size);

    pictarra::plugins::QtClipboard plugin;
    ClipboardService clipboardService(&plugin);
    std::vector<double> pictarra;
    bool checked = false;
    for (int run = 0; run < runs; ++run) {
        QuickclipCaptureScreen::Actions actions;
        QuickclipCaptureScreen screen({ picture, RecordingSettings() }, std::move(actions));
        screen.setGeometry(QRect(QPoint(0, 0), size));
        screen.showFullScreen();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, at,
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                              {});
            QCoreApplication::sendEvent(&screen, &event);
        };
        send(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(size.width(), size.height()), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(size.width(), size.height()), Qt::NoButton);
        AnnotationSession &session = screen.annotationSession();
        session.pickShape(ShapeKind::rectangle, ShapeFill::none);
        session.dragStart({ 200, 150 });
        session.dragUpdate({ 700, 500 });
        session.dragEnd();
        session.pickShape(ShapeKind::arrow, ShapeFill::none);
        session.dragStart({ 1200, 800 });
        session.dragUpdate({ 720, 520 });
        session.dragEnd();
        session.addText({ 220, 520 }, QStringLiteral("Look here"));

        // Our own clipboard given up, so that taking it again is a change of owner.
        QGuiApplication::clipboard()->clear();
        for (int i = 0; i < 200 && x.owner(clipboard) != XCB_WINDOW_NONE; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const xcb_window_t before = x.owner(clipboard);
        bool closed = false;
        auto outputs = std::make_shared<CaptureOutputs>(
            OutputServices { &clipboardService, nullptr, nullptr }, [&] { closed = true; });
        outputs->attach(&screen);

        QElapsedTimer timer;
        timer.start();
        outputs->copy();
        while (x.owner(clipboard) == before && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        pictarra.push_back(timer.nsecsElapsed() / 1e6);
        if (!checked) {
            const QImage copied = QImage::fromData(xclip(QStringLiteral("image/png"), true), "PNG");
            if (copied.size() != size || !closed) {
                std::fprintf(stderr,
                             "copy_bench: the clipboard does not hold the picture (%dx%d, %s)\n",
                             copied.width(), copied.height(), closed ? "closed" : "open");
                return 1;
            }
            checked = true;
        }
        screen.hide();
    }
    std::printf("desktop %dx%d\n", size.width(), size.height());
    report("pictarra Copy -> clipboard", pictarra);

    const QString flameshot = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
    if (flameshot.isEmpty()) {
        std::printf("flameshot is not installed: no peer figure\n");
        return 0;
    }
    // The daemon serves the clipboard after `flameshot full -c` has exited.
    QProcess daemon;
    daemon.start(flameshot, {});
    QThread::msleep(3000);
    std::vector<double> peer;
    for (int run = 0; run < runs; ++run) {
        QGuiApplication::clipboard()->clear();
        for (int i = 0; i < 200 && x.owner(clipboard) != XCB_WINDOW_NONE; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const xcb_window_t before = x.owner(clipboard);
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(flameshot, { QStringLiteral("full"), QStringLiteral("-c") });
        while (x.owner(clipboard) == before && timer.elapsed() < 20000)
            process.waitForFinished(1);
        const double ms = timer.nsecsElapsed() / 1e6;
        const QByteArray targets = xclip(QStringLiteral("TARGETS"), false);
        if (!targets.contains("image/png")) {
            std::fprintf(stderr, "copy_bench: flameshot put no image/png on the clipboard\n");
            return 1;
        }
        peer.push_back(ms);
        process.waitForFinished(20000);
        QThread::msleep(1500);
    }
    report("flameshot full -c -> clipboard", peer);
    daemon.terminate();
    daemon.waitForFinished(3000);
    return 0;
}
