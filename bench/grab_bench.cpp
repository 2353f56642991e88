// Screen grab cost on a real X server: the raw grab (shared memory and plain GetImage) and the
// whole captureWindows step the capture flow awaits (rounding, grab, opaque alpha).
// Run inside the test desktop, e.g.
//   scripts/test-desktop.sh --size 3840x2160x24 -- build/bin/grab_bench
#include "app/services/capture_service.h"
#include "plugins/screen/x11_screen_grabber.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QScreen>
#include <benchmark/benchmark.h>

using namespace pictarra;

namespace {

QRect area(int width, int height)
{
    return QRect(0, 0, width, height);
}

bool fits(int width, int height)
{
    const QSize root = QGuiApplication::primaryScreen()->virtualSize() *
        QGuiApplication::primaryScreen()->devicePixelRatio();
    return root.width() >= width && root.height() >= height;
}

void grabRaw(benchmark::State &state, bool shared)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    if (!fits(width, height)) {
        state.SkipWithError("screen smaller than the benchmarked area");
        return;
    }
    plugins::X11ScreenGrabber grabber(shared);
    grabber.grab(area(width, height)); // the first grab sets up the shared segment
    for (auto _ : state) {
        std::optional<QImage> image = grabber.grab(area(width, height));
        if (!image) {
            state.SkipWithError("grab refused");
            return;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(width) * height * 4);
}

void BM_GrabShared(benchmark::State &state)
{
    grabRaw(state, true);
}

void BM_GrabPlain(benchmark::State &state)
{
    grabRaw(state, false);
}

// A grab into a fresh segment: what the first grab would cost without the segment readied at
// start-up, and what any grab would cost if the segment's pages were given back between captures
// (the server faults them in one by one as it writes).
void BM_GrabSharedFreshSegment(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    if (!fits(width, height)) {
        state.SkipWithError("screen smaller than the benchmarked area");
        return;
    }
    for (auto _ : state) {
        plugins::X11ScreenGrabber grabber;
        std::optional<QImage> image = grabber.grab(area(width, height));
        if (!image) {
            state.SkipWithError("grab refused");
            return;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}

void BM_CaptureWindows(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    if (!fits(width, height)) {
        state.SkipWithError("screen smaller than the benchmarked area");
        return;
    }
    plugins::X11ScreenGrabber grabber;
    app::CaptureService capture(grabber);
    const plugins::ScreenRect rect { 0, 0, double(width), double(height) };
    for (auto _ : state) {
        // captureWindows does not suspend, so the task has finished when it returns.
        auto task = capture.captureWindows(rect);
        std::optional<QImage> image;
        QCoro::connect(std::move(task), qApp,
                       [&](std::optional<QImage> result) { image = std::move(result); });
        QCoreApplication::processEvents();
        if (!image) {
            state.SkipWithError("capture gave no image");
            return;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}

BENCHMARK(BM_GrabShared)->Args({ 1920, 1080 })->Args({ 3840, 2160 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabSharedFreshSegment)
    ->Args({ 1920, 1080 })
    ->Args({ 3840, 2160 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabPlain)->Args({ 1920, 1080 })->Args({ 3840, 2160 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureWindows)
    ->Args({ 1920, 1080 })
    ->Args({ 3840, 2160 })
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
