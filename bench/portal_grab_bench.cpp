// The Wayland grab beside grim (the floor: it reads the compositor directly, which only the
// desktop's own tools may): the whole portal grab as the capture flow awaits it, and the part of
// it that is ours (reading the portal's PNG and cutting the monitor out of it). The rest is the
// portal's round trip, which includes the desktop's own grim and PNG encoding.
// Runs inside the Wayland test desktop: bench/run-wayland-grab-bench.sh.
#include "plugins/screen/portal_picture.h"
#include "plugins/screen/portal_screen_grabber.h"

#include <QApplication>
#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <cstdio>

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

} // namespace

BENCHMARK(grim)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(portalGrab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readPortalPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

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
