// Copy with a region and a few annotations, on the test desktop, three ways:
// - the real program (when its path is given): started, the shortcut pressed with XTest, the
//   monitor dragged out, strokes drawn with the toolbar's pen, and the toolbar's Copy clicked
//   with XTest; timed from the click to the X server announcing a new clipboard owner (XFixes,
//   on a connection of its own), then xclip must find "image/png" on offer;
// - in-process: from the moment the editor's Copy runs to the moment the X server reports the
//   clipboard as ours (what is left once input and the window system are taken out);
// - `flameshot full -c`: from its start until the clipboard has changed hands and offers
//   "image/png".
//
// Two kinds of content: a mostly flat desktop (gradient and lines of text) copied whole, or with
// --photo a photograph-like plasma fractal shown as the root window's background, copied as a
// region of 3600x1900 at 4K (the same share of a smaller screen), where hardly two neighbouring
// pixels are equal.
//
//   scripts/test-desktop.sh --size 3840x2160x24 -- build/bin/copy_bench [--photo] [--no-peers]
//   [runs] [pictarra] (bench/run-copy-bench.sh does both sizes, both kinds and the peer's set-up)
#include "app/controls/toolbar/toolbar_placement.h"
#include "app/screens/capture/capture_outputs.h"
#include "app/screens/capture/final_image.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "app/services/clipboard_service.h"
#include "app/services/png_encoder.h"
#include "bench/photo_picture.h"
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
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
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

using Clock = std::chrono::steady_clock;

// Input as a user gives it, through XTest.
class FakeInput
{
public:
    explicit FakeInput(xcb_connection_t *c)
        : m_c(c)
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root)
        , m_symbols(xcb_key_symbols_alloc(c))
    { }
    ~FakeInput() { xcb_key_symbols_free(m_symbols); }

    void keys(std::initializer_list<xcb_keysym_t> keysyms)
    {
        for (xcb_keysym_t k : keysyms)
            fake(XCB_KEY_PRESS, keycode(k));
        for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
            fake(XCB_KEY_RELEASE, keycode(*it));
    }
    void move(QPoint at)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.x()),
                            int16_t(at.y()), 0);
        sync();
    }
    void button(bool down) { fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1); }
    void drag(QPoint from, QPoint to, int steps = 16)
    {
        move(from);
        button(true);
        for (int step = 1; step <= steps; ++step) {
            move(from + (to - from) * step / steps);
            QThread::msleep(4);
        }
        button(false);
    }
    void sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    uint8_t keycode(xcb_keysym_t keysym)
    {
        std::unique_ptr<xcb_keycode_t, decltype(&free)> codes(
            xcb_key_symbols_get_keycode(m_symbols, keysym), &free);
        return codes ? codes.get()[0] : 0;
    }
    void fake(uint8_t type, uint8_t detail)
    {
        xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        sync();
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root;
    xcb_key_symbols_t *m_symbols;
};

// Tells when any program takes the clipboard (XFixes selection-owner events), on a connection
// of its own so that nothing else is read from it.
class ClipboardWatch
{
public:
    ClipboardWatch()
    {
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_x.c, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return;
        m_event = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        free(xcb_xfixes_query_version_reply(m_x.c, xcb_xfixes_query_version(m_x.c, 5, 0), nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x.c)).data->root;
        xcb_xfixes_select_selection_input(m_x.c, root, m_x.atom("CLIPBOARD"),
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        xcb_flush(m_x.c);
    }
    bool works() const { return m_event != 0; }
    // Forgets the announcements so far.
    void drain()
    {
        free(xcb_get_input_focus_reply(m_x.c, xcb_get_input_focus(m_x.c), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_x.c))
            free(event);
    }
    // Waits for the next announcement; when it came, or none within the timeout.
    std::optional<Clock::time_point> next(int timeoutMs)
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        pollfd fd { xcb_get_file_descriptor(m_x.c), POLLIN, 0 };
        while (Clock::now() < until) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_x.c)) {
                const bool ours = (event->response_type & 0x7f) == m_event;
                free(event);
                if (ours)
                    return Clock::now();
            }
            poll(&fd, 1, 2);
        }
        return std::nullopt;
    }

private:
    XConnection m_x;
    uint8_t m_event = 0;
};

// How many top-level windows as large as the screen are viewable: the capture's cover is one.
int screenSizedWindows(XConnection &x, QSize screen)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(x.c, xcb_query_tree(x.c, root), nullptr), &free);
    if (!tree)
        return 0;
    int found = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, children[i]),
                                            nullptr),
            &free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, children[i]), nullptr), &free);
        found +=
            geometry && geometry->width == screen.width() && geometry->height == screen.height();
    }
    return found;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= until)
            return false;
        QThread::msleep(5);
    }
    return true;
}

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

// Shows `picture` as the root window's background, which is what a grab of a bare desktop sees.
bool setRootBackground(XConnection &x, const QImage &picture)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    const xcb_pixmap_t pixmap = xcb_generate_id(x.c);
    xcb_create_pixmap(x.c, screen->root_depth, pixmap, screen->root, uint16_t(pixels.width()),
                      uint16_t(pixels.height()));
    const xcb_gcontext_t gc = xcb_generate_id(x.c);
    xcb_create_gc(x.c, gc, pixmap, 0, nullptr);
    // A band at a time: one request may not carry a whole 4K picture.
    constexpr int band = 32;
    for (int y = 0; y < pixels.height(); y += band) {
        const int rows = std::min(band, pixels.height() - y);
        xcb_put_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(pixels.width()),
                      uint16_t(rows), 0, int16_t(y), 0, screen->root_depth,
                      uint32_t(pixels.bytesPerLine() * rows), pixels.constScanLine(y));
    }
    xcb_change_window_attributes(x.c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(x.c, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(x.c, gc);
    xcb_free_pixmap(x.c, pixmap);
    std::unique_ptr<xcb_generic_error_t, decltype(&free)> error(
        xcb_request_check(x.c, xcb_no_operation_checked(x.c)), &free);
    return !error;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-40s median %7.1f ms  min %7.1f ms  max %7.1f ms  (%zu runs)\n", what, median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

// The real program: shortcut, the region dragged out, three pen strokes, Copy clicked.
// Empty when a step did not work (said on stderr).
std::vector<double> realProgram(const QString &program, int runs, QSize size, QRect region)
{
    XConnection x;
    FakeInput input(x.c);
    ClipboardWatch watch;
    if (!watch.works()) {
        std::fprintf(stderr, "copy_bench: the X server has no XFixes\n");
        return {};
    }
    const int before = screenSizedWindows(x, size);
    QProcess pictarra;
    pictarra.setProcessChannelMode(QProcess::ForwardedChannels);
    pictarra.start(program, {});
    if (!pictarra.waitForStarted(10000)) {
        std::fprintf(stderr, "copy_bench: cannot start %s\n", qPrintable(program));
        return {};
    }
    QThread::msleep(3000); // its tray icon and shortcut in place

    const ToolbarPlacement placement =
        placeToolbar(QRectF(region), QSizeF(size), ToolbarPanel::none, false);
    const auto button = [&](ToolbarEntry entry) {
        return placement.bar.topLeft().toPoint() +
            QPoint(24, int(*toolbarRowTop(entry, false)) + 19);
    };
    std::vector<double> times;
    bool checked = false;
    for (int run = 0; run < runs; ++run) {
        input.move(QPoint(size.width() / 2, size.height() / 2));
        input.keys({ 0xffe3, 0xffe1, 's' }); // Control_L, Shift_L, s
        if (!waitFor([&] { return screenSizedWindows(x, size) > before; }, 10000)) {
            std::fprintf(stderr, "copy_bench: the shortcut opened no capture\n");
            break;
        }
        QThread::msleep(700); // the cover painted
        input.drag(region.topLeft(), QPoint(region.right(), region.bottom()));
        QThread::msleep(500);
        input.move(button(ToolbarEntry::draw));
        input.button(true);
        input.button(false);
        QThread::msleep(400); // the pen is chosen; the first stroke closes the panel
        for (int stroke = 0; stroke < 3; ++stroke) {
            const QPoint from(size.width() / 8 + stroke * size.width() / 5, size.height() / 4);
            input.drag(from, from + QPoint(size.width() / 6, size.height() / 3));
            QThread::msleep(150);
        }
        QThread::msleep(500);

        input.move(button(ToolbarEntry::copy));
        watch.drain();
        const Clock::time_point click = Clock::now();
        input.button(true);
        input.button(false);
        const std::optional<Clock::time_point> owned = watch.next(10000);
        if (!owned) {
            std::fprintf(stderr, "copy_bench: Copy put nothing on the clipboard\n");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(*owned - click).count();
        if (!xclip(QStringLiteral("TARGETS"), false).contains("image/png")) {
            std::fprintf(stderr, "copy_bench: the clipboard offers no image/png\n");
            break;
        }
        if (!checked) {
            const QImage copied =
                QImage::fromData(xclip(QStringLiteral("image/png"), false), "PNG");
            // A drag from pixel a to pixel b takes b - a pixels (the whole monitor ends on its
            // last pixel: the pointer cannot leave the screen).
            if (std::abs(copied.width() - region.width()) > 2 ||
                std::abs(copied.height() - region.height()) > 2) {
                std::fprintf(stderr, "copy_bench: the clipboard holds %dx%d\n", copied.width(),
                             copied.height());
                break;
            }
            std::printf("the real program copied %dx%d\n", copied.width(), copied.height());
            checked = true;
        }
        times.push_back(ms);
        if (!waitFor([&] { return screenSizedWindows(x, size) == before; }, 10000)) {
            std::fprintf(stderr, "copy_bench: the capture did not close\n");
            break;
        }
        QThread::msleep(1500); // captures are apart in real use
    }
    pictarra.terminate();
    pictarra.waitForFinished(5000);
    return times.size() == size_t(runs) ? times : std::vector<double> {};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool photo = args.removeAll(QStringLiteral("--photo")) > 0;
    const bool peers = args.removeAll(QStringLiteral("--no-peers")) == 0;
    const int runs = !args.isEmpty() ? std::max(1, args[0].toInt()) : 10;
    XConnection x;
    const xcb_atom_t clipboard = x.atom("CLIPBOARD");
    const QSize size = QGuiApplication::primaryScreen()->size();
    QImage picture;
    QRect region;
    if (photo) {
        picture = bench::plasmaPicture(size.width(), size.height());
        if (!setRootBackground(x, picture)) {
            std::fprintf(stderr, "copy_bench: cannot show the picture on the root window\n");
            return 1;
        }
        const QSize part(size.width() * 3600 / 3840, size.height() * 1900 / 2160);
        region = QRect(
            QPoint((size.width() - part.width()) / 2, (size.height() - part.height()) / 2), part);
    } else {
        picture = desktop(size);
        region = QRect(QPoint(0, 0), size - QSize(1, 1));
    }
    std::printf("%s %dx%d, region %dx%d\n", photo ? "photo-like picture" : "desktop", size.width(),
                size.height(), region.width(), region.height());

    if (args.size() > 1) {
        const std::vector<double> real = realProgram(args[1], runs, size, region);
        if (real.empty())
            return 1;
        report("pictarra click Copy -> clipboard", real);
    }

    pictarra::plugins::QtClipboard plugin;
    ClipboardService clipboardService(&plugin);
    // Sleeps in the event loop between looks, so that the copy's threads have both cores.
    const auto waitForOwnerOtherThan = [&](xcb_window_t owner) {
        QTimer tick;
        tick.start(2);
        QElapsedTimer waited;
        waited.start();
        while (x.owner(clipboard) == owner && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    };
    std::vector<double> pictarra, composing, encoding, banded, offering;
    qsizetype pngBytes = 0;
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
        const QRect dragged = photo ? region : QRect(QPoint(0, 0), size);
        send(QEvent::MouseButtonPress, dragged.topLeft(), Qt::LeftButton);
        send(QEvent::MouseMove,
             QPointF(dragged.topLeft() + QPoint(dragged.width(), dragged.height())),
             Qt::LeftButton);
        send(QEvent::MouseButtonRelease,
             QPointF(dragged.topLeft() + QPoint(dragged.width(), dragged.height())), Qt::NoButton);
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
            OutputServices { &clipboardService, nullptr, nullptr, nullptr }, [&] { closed = true; });
        outputs->attach(&screen);

        QElapsedTimer timer;
        timer.start();
        outputs->copy();
        waitForOwnerOtherThan(before);
        pictarra.push_back(timer.nsecsElapsed() / 1e6);

        // Where the time goes: composing the picture whole and encoding it (as Copy did before),
        // and painting it band by band while the bands are encoded (as Copy does).
        const std::optional<FinalImageSource> source = finalImageSource(screen);
        if (!source) {
            std::fprintf(stderr, "copy_bench: the editor has no region\n");
            return 1;
        }
        timer.restart();
        const QImage composed = composeFinal(*source);
        composing.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const qsizetype wholeBytes = encodePng(composed).size();
        encoding.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const QByteArray png = encodeFinal(*source);
        banded.push_back(timer.nsecsElapsed() / 1e6);
        if (!checked) {
            const QImage copied = QImage::fromData(xclip(QStringLiteral("image/png"), true), "PNG");
            if (copied.convertToFormat(QImage::Format_RGB32) !=
                    composed.convertToFormat(QImage::Format_RGB32) ||
                !closed) {
                std::fprintf(stderr,
                             "copy_bench: the clipboard does not hold the picture (%dx%d, %s)\n",
                             copied.width(), copied.height(), closed ? "closed" : "open");
                return 1;
            }
            checked = true;
        }
        QGuiApplication::clipboard()->clear();
        for (int i = 0; i < 200 && x.owner(clipboard) != XCB_WINDOW_NONE; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        timer.restart();
        clipboardService.copyPng(png);
        waitForOwnerOtherThan(XCB_WINDOW_NONE);
        offering.push_back(timer.nsecsElapsed() / 1e6);
        pngBytes = png.size();
        if (wholeBytes != pngBytes) {
            std::fprintf(stderr, "copy_bench: whole and banded PNGs differ in size\n");
            return 1;
        }
        screen.hide();
    }
    report("pictarra in-process Copy -> clipboard", pictarra);
    report("  compose the whole final picture", composing);
    report("  encode that as PNG", encoding);
    report("  both band by band, as Copy does", banded);
    std::printf("%-40s %.1f MB\n", "  the PNG", pngBytes / 1e6);
    report("  offer the PNG on the clipboard", offering);

    const QString flameshot = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
    if (!peers)
        return 0;
    if (flameshot.isEmpty()) {
        std::printf("flameshot is not installed: no peer figure\n");
        return 0;
    }
    // The daemon serves the clipboard after `flameshot full -c` has exited.
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedChannels);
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
        process.waitForFinished(20000);
        // The picture may change hands from the command to the daemon in the meantime.
        QByteArray targets;
        for (int i = 0; i < 30 && !targets.contains("image/png"); ++i) {
            targets = xclip(QStringLiteral("TARGETS"), false);
            if (!targets.contains("image/png"))
                QThread::msleep(100);
        }
        if (!targets.contains("image/png")) {
            std::fprintf(stderr, "copy_bench: flameshot put no image/png on the clipboard: %s\n",
                         targets.left(200).constData());
            return 1;
        }
        peer.push_back(ms);
        QThread::msleep(1500);
    }
    report("flameshot full -c -> clipboard", peer);
    daemon.terminate();
    daemon.waitForFinished(3000);
    return 0;
}
