// Frame time of the capture editor while the pointer drags: from a pointer motion (sent through
// XTest) until the editor has repainted for it and the X server has taken the new pixels. The
// editor covers the whole screen of the test desktop with a frozen picture of its size, as it
// does in the program; every 16 ms (a 60 Hz mouse) the pointer moves a few pixels, for 2 s per
// gesture:
//   select  dragging out a region (the scrim's hole follows the pointer)
//   move    dragging a committed region
//   resize  dragging its bottom-right handle
// Each gesture runs as the editor repaints (only what changed) and, for comparison, with every
// motion forcing a repaint of the whole window. Prints the median and the worst frame, and the
// time of a whole repaint before any region (what the first paint of a capture draws).
//
//   scripts/test-desktop.sh --size 3840x2160x24 [--scale F] -- build/bin/capture_drag_bench
// (bench/run-drag-bench.sh runs it at 1.0 and 2.0 on a 4K desktop.)
#include "app/screens/capture/quickclip_capture_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace pictarra::app;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kGesture = std::chrono::seconds(2);
constexpr auto kMotionInterval = std::chrono::microseconds(16667);
constexpr auto kFrameTimeout = std::chrono::milliseconds(500);

// Notes when the editor's window has finished a repaint (its update request), after a round
// trip that makes sure the X server has the pixels too.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // The editor's window and widget: widgets ask for repaints on either.
    QObject *watchedWindow = nullptr;
    QObject *watchedWidget = nullptr;
    std::optional<Clock::time_point> lastFrame;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool frame = (receiver == watchedWindow || receiver == watchedWidget) &&
            event->type() == QEvent::UpdateRequest;
        const bool result = QApplication::notify(receiver, event);
        if (frame) {
            if (auto *x11 = nativeInterface<QNativeInterface::QX11Application>()) {
                xcb_connection_t *conn = x11->connection();
                free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
            }
            lastFrame = Clock::now();
        }
        return result;
    }
};

// Something like a desktop: flat areas with fine detail.
QImage desktopPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0x20, 0x30, 0x40));
    gradient.setColorAt(1, QColor(0xD0, 0xE0, 0xF0));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(7);
    for (int i = 0; i < 4000; ++i) {
        painter.fillRect(QRect(random.bounded(size.width()), random.bounded(size.height()),
                               random.bounded(200), random.bounded(12)),
                         QColor::fromRgb(random.generate()));
    }
    return image;
}

class Pointer
{
public:
    Pointer()
        : m_conn(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    }
    ~Pointer() { xcb_disconnect(m_conn); }
    bool ok() const { return !xcb_connection_has_error(m_conn); }

    // Physical pixels of the root window.
    void move(QPoint p)
    {
        xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(p.x()),
                            int16_t(p.y()), 0);
        xcb_flush(m_conn);
    }
    void button(bool down)
    {
        xcb_test_fake_input(m_conn, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1,
                            XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(m_conn);
    }

private:
    xcb_connection_t *m_conn;
    xcb_window_t m_root = 0;
};

void processFor(std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures
{
    std::vector<double> frames; // ms
    int missed = 0;
};

// Moves the pointer along `path` (one point per motion, physical pixels) with the button held
// and times each motion's frame.
Figures drag(TimingApplication &app, Pointer &pointer, QPoint press,
             const std::function<QPoint(int)> &path)
{
    pointer.move(press);
    processFor(std::chrono::milliseconds(50));
    pointer.button(true);
    processFor(std::chrono::milliseconds(50));
    Figures figures;
    const auto gestureEnd = Clock::now() + kGesture;
    for (int i = 1; Clock::now() < gestureEnd; ++i) {
        const auto next = Clock::now() + kMotionInterval;
        app.lastFrame.reset();
        const auto sent = Clock::now();
        pointer.move(path(i));
        while (!app.lastFrame && Clock::now() - sent < kFrameTimeout)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (app.lastFrame)
            figures.frames.push_back(
                std::chrono::duration<double, std::milli>(*app.lastFrame - sent).count());
        else
            ++figures.missed;
        while (Clock::now() < next)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    pointer.button(false);
    processFor(std::chrono::milliseconds(100));
    return figures;
}

void report(const char *gesture, const char *repaint, Figures f)
{
    std::sort(f.frames.begin(), f.frames.end());
    const auto n = f.frames.size();
    const double median = n == 0 ? 0
        : n % 2                  ? f.frames[n / 2]
                                 : (f.frames[n / 2 - 1] + f.frames[n / 2]) / 2;
    const double worst = n == 0 ? 0 : f.frames.back();
    const double p95 = n == 0 ? 0 : f.frames[std::min(n - 1, std::size_t(std::ceil(0.95 * n)) - 1)];
    std::printf(
        "%-7s %-14s frames %4zu  median %6.2f ms  p95 %6.2f ms  worst %6.2f ms  missed %d\n",
        gesture, repaint, n, median, p95, worst, f.missed);
    std::fflush(stdout);
}

// Repaints the whole editor on every pointer motion, as if nothing told it what changed.
class WholeRepaint : public QObject
{
public:
    explicit WholeRepaint(QWidget *widget)
        : m_widget(widget)
    {
        // On the application: while a handle is dragged, its own widget gets the motions.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            m_widget->update(m_widget->rect());
        return false;
    }

private:
    QWidget *m_widget;
};

} // namespace

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    Pointer pointer;
    if (!pointer.ok() || QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "needs an X display\n");
        return 2;
    }
    QScreen *monitor = QGuiApplication::primaryScreen();
    const double ratio = monitor->devicePixelRatio();
    const QRect logical = monitor->geometry();
    const QSize physical = (QSizeF(logical.size()) * ratio).toSize();
    std::printf("screen %dx%d physical, scale %.2f\n", physical.width(), physical.height(), ratio);
    const QImage picture = desktopPicture(physical);

    // Physical pointer positions on a path that goes back and forth a few pixels per motion.
    auto wave = [](QPoint from, QPoint step) {
        return [from, step](int i) {
            const int phase = i % 200;
            const int k = phase < 100 ? phase : 200 - phase;
            return from + step * k;
        };
    };
    const QPoint centre(physical.width() / 2, physical.height() / 2);
    const QPoint quarter(physical.width() / 4, physical.height() / 4);

    for (const bool whole : { false, true }) {
        const char *repaint = whole ? "whole window" : "changed only";
        auto screen = std::make_unique<QuickclipCaptureScreen>(
            QuickclipCaptureScreen::Inputs { picture, RecordingSettings() },
            QuickclipCaptureScreen::Actions { .close = [] {},
                                              .recordArea = {},
                                              .recordingSettingsChanged = {},
                                              .copy = {},
                                              .save = {},
                                              .upload = {} });
        screen->setWindowFlags(Qt::FramelessWindowHint);
        screen->setGeometry(logical);
        screen->show();
        screen->windowHandle()->setScreen(monitor);
        processFor(std::chrono::milliseconds(1500));
        app.watchedWindow = screen->windowHandle();
        app.watchedWidget = screen.get();
        if (!whole) {
            // What the first paint of a capture draws: the whole picture under the even dim,
            // and the hint.
            std::vector<double> paints;
            for (int i = 0; i < 15; ++i) {
                const auto start = Clock::now();
                screen->repaint();
                if (auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>()) {
                    xcb_connection_t *conn = x11->connection();
                    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
                }
                paints.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                processFor(std::chrono::milliseconds(20));
            }
            report("full", "first paint", { paints, 0 });
        }
        std::unique_ptr<WholeRepaint> forced;
        if (whole)
            forced = std::make_unique<WholeRepaint>(screen.get());

        // Dragging out a region from a quarter of the screen; its corner sweeps around the
        // centre.
        report("select", repaint, drag(app, pointer, quarter, wave(centre, QPoint(3, 2))));
        if (screen->phase() != Phase::annotating) {
            std::fprintf(stderr, "the drag did not select a region\n");
            return 1;
        }
        // Moving it by its middle.
        const QRectF region = *screen->selection();
        const QPoint middle = (region.center() * ratio).toPoint();
        report("move", repaint, drag(app, pointer, middle, wave(middle, QPoint(3, 2))));
        // Resizing it by its bottom-right handle.
        const QPoint corner = (screen->selection()->bottomRight() * ratio).toPoint();
        report("resize", repaint, drag(app, pointer, corner, wave(corner, QPoint(3, 2))));
        app.watchedWindow = app.watchedWidget = nullptr;
    }
    return 0;
}
