// The Wayland grab beside grim (the floor: it reads the compositor directly, which only the
// desktop's own tools may): the whole portal grab as the capture flow awaits it, and the part of
// it that is ours (reading the portal's PNG and cutting the monitor out of it). The rest is the
// portal's round trip, which includes the desktop's own grim and PNG encoding.
// Beside them, the UI thread's share once the picture is there: the capture service's pass that
// makes every pixel opaque, which a picture the portal back end already made opaque skips.
// Runs inside the Wayland test desktop: bench/run-wayland-grab-bench.sh.
#include "app/services/capture_service.h"
#include "plugins/screen/portal_picture.h"
#include "plugins/screen/portal_screen_grabber.h"

#include <QApplication>
#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <utility>

using namespace pictarra::plugins;

namespace {

QRect monitorRect(const QScreen *screen)
{
    return QRect(screen->geometry().topLeft(),
                 screen->geometry().size() * screen->devicePixelRatio());
}

void grim(benchmark::State &state)
{
    const QString output = QGuiApplication::primaryScreen()->name();
    for (auto _ : state) {
        QProcess process;
        process.start("grim", { "-o", output, "-" });
        process.waitForFinished(30000);
        const QImage image = QImage::fromData(process.readAllStandardOutput(), "PNG");
        if (image.isNull()) {
            state.SkipWithError("grim gave no picture");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void portalGrab(benchmark::State &state)
{
    PortalScreenGrabber grabber;
    const QRect monitor = monitorRect(QGuiApplication::primaryScreen());
    for (auto _ : state) {
        const GrabResult result = QCoro::waitFor(grabber.grabLater(monitor));
        if (!result.image) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        benchmark::DoNotOptimize(result.image->constBits());
    }
}

// What the portal back end here leaves behind after each grab.
void readPortalPicture(benchmark::State &state)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    for (auto _ : state) {
        PortalPicture picture { QImage(QStringLiteral("/tmp/out.png")), screen->geometry() };
        const QImage pixels = picture.monitorPixels(screen->geometry(), screen->devicePixelRatio());
        if (pixels.isNull()) {
            state.SkipWithError("no picture at /tmp/out.png");
            break;
        }
        benchmark::DoNotOptimize(pixels.constBits());
    }
}

// Hands the capture service the picture it is given, as a grab hands over its own: unshared.
class HandingGrabber final : public ScreenGrabber
{
public:
    QImage next;
    bool opaque = false;

    bool ensureAccess() override { return true; }
    std::optional<ScreenRect> monitorRectAtCursor() override { return std::nullopt; }
    QRect primaryMonitorRect() override { return QRect(QPoint(), next.size()); }
    std::optional<QImage> grab(const QRect &) override { return std::exchange(next, QImage()); }
    QCoro::Task<GrabResult> grabLater(QRect) override
    {
        co_return GrabResult { std::exchange(next, QImage()), {}, opaque };
    }
};

// Arguments: the monitor's width (16:9) and whether the back end says the picture is opaque
// already (0: padding bytes as an X server leaves them, which the service must set).
void servicePass(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(0)) * 9 / 16);
    HandingGrabber grabber;
    grabber.opaque = state.range(1) != 0;
    pictarra::app::CaptureService service(grabber);
    for (auto _ : state) {
        state.PauseTiming();
        QImage picture(size, QImage::Format_RGB32);
        if (grabber.opaque)
            picture.fill(qRgb(0x33, 0x66, 0x99));
        else
            std::memset(picture.bits(), 0x40, size_t(picture.sizeInBytes()));
        grabber.next = std::move(picture);
        state.ResumeTiming();
        const std::optional<QImage> image = QCoro::waitFor(service.captureWindows(std::nullopt));
        // pixel() would report any RGB32 pixel as opaque: the byte itself is looked at.
        if (!image || image->size() != size ||
            reinterpret_cast<const QRgb *>(image->constScanLine(0))[size.width() - 1] >> 24 != 0xFF) {
            state.SkipWithError("the service gave no opaque picture");
            break;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}

} // namespace

BENCHMARK(grim)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(portalGrab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readPortalPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(servicePass)
    ->ArgsProduct({ { 1920, 3840 }, { 0, 1 } })
    ->ArgNames({ "width", "opaque" })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "run inside the Wayland test desktop: "
                             "bench/run-wayland-grab-bench.sh\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
