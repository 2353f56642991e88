// One overlay push of a recording with something drawn on it: the annotations rendered into the
// overlay picture, then sent on the "pictarra/recorder" channel (encoded, delivered through the
// event loop, decoded on the far side) until the recorder's answer is back. 20 annotations of
// every kind drawn while recording (pen strokes, highlighter, arrows, rectangles, text) over a
// 1920x1080 region, at scale 1 and 2 (the latter capped to 2560 px wide). Rendering and sending
// are also timed alone to show where the time goes, and the push the recording screen makes while
// a stroke is drawn (the marks' picture kept). Goal: the push ≤ 8 ms median at scale 1.
// The picture that arrives is checked once before timing.
//
//   build/bin/overlay_push_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "app/screens/recording/overlay_render.h"
#include "app/services/recorder_service.h"
#include "engine/binary_messenger.h"
#include "engine/large_buffers.h"
#include "engine/method_channel.h"

#include <QEventLoop>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace pictarra;
using namespace pictarra::app;

const QRectF kRegion(0, 0, 1920, 1080);

CommittedAnnotation committed(Annotation annotation)
{
    return std::make_shared<const Annotation>(std::move(annotation));
}

// A stroke as a mouse leaves it: a point every few pixels along a wave.
std::vector<QPointF> stroke(QPointF from, double length, double wave)
{
    std::vector<QPointF> points;
    for (double x = 0; x <= length; x += 4)
        points.emplace_back(from + QPointF(x, wave * std::sin(x / 40)));
    return points;
}

AnnotationList twentyAnnotations()
{
    AnnotationList list;
    for (int i = 0; i < 6; ++i)
        list.push_back(committed(FreehandAnnotation {
            0xFFFF1F1F, 4, stroke(QPointF(80 + i * 290, 120 + i * 60), 360, 30), false }));
    for (int i = 0; i < 4; ++i)
        list.push_back(committed(FreehandAnnotation {
            0xFFFFD400, 4, stroke(QPointF(150 + i * 420, 500 + i * 40), 380, 6), true }));
    for (int i = 0; i < 4; ++i)
        list.push_back(committed(ShapeAnnotation { 0xFF1F97B0, 4, ShapeKind::arrow, ShapeFill::none,
                                                   QPointF(300 + i * 400, 900),
                                                   QPointF(120 + i * 400, 720) }));
    for (int i = 0; i < 4; ++i)
        list.push_back(committed(ShapeAnnotation {
            0xFFFF1F1F, 4, ShapeKind::rectangle, ShapeFill::none, QPointF(60 + i * 460, 260),
            QPointF(420 + i * 460, 460) }));
    list.push_back(committed(
        TextAnnotation { 0xFFFF1F1F, 0, QPointF(200, 980), QStringLiteral("Click here first"), 22 }));
    list.push_back(committed(TextAnnotation {
        0xFF1F97B0, 0, QPointF(1200, 980), QStringLiteral("then this one, and wait"), 22 }));
    return list;
}

// The recorder's end of the channel: takes the overlay, and keeps what arrived when asked to
// (a copy the real recorder does not make).
struct FakeRecorderEnd
{
    engine::BinaryMessenger messenger;
    engine::MethodChannel channel { messenger, "pictarra/recorder" };
    bool keep = false;
    engine::EncodableValue last;

    FakeRecorderEnd()
    {
        channel.setMethodCallHandler(
            [this](const engine::MethodCall &call, engine::MethodChannel::Reply reply) {
                if (keep)
                    last = call.arguments;
                reply(call.method == "setOverlay" ? engine::MethodResult::success()
                                                  : engine::MethodResult {});
            });
    }
};

QCoro::Task<> send(RecorderService &service, OverlayPixels overlay, bool &done)
{
    co_await service.setOverlay(std::move(overlay.rgba), overlay.width, overlay.height);
    done = true;
}

// Runs the event loop until the answer is back.
void push(RecorderService &service, OverlayPixels overlay)
{
    bool done = false;
    auto task = send(service, std::move(overlay), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double scaleOf(const benchmark::State &state)
{
    return double(state.range(0));
}

void BM_RenderOverlay(benchmark::State &state)
{
    const AnnotationList annotations = twentyAnnotations();
    for (auto _ : state)
        benchmark::DoNotOptimize(renderOverlay(annotations, std::nullopt, kRegion, scaleOf(state)));
}

void BM_SendOverlay(benchmark::State &state)
{
    FakeRecorderEnd end;
    RecorderService service(end.messenger);
    const OverlayPixels overlay =
        renderOverlay(twentyAnnotations(), std::nullopt, kRegion, scaleOf(state));
    for (auto _ : state) {
        state.PauseTiming(); // the send takes its bytes
        OverlayPixels copy = overlay;
        state.ResumeTiming();
        push(service, std::move(copy));
    }
}

void BM_OverlayPush(benchmark::State &state)
{
    FakeRecorderEnd end;
    RecorderService service(end.messenger);
    const AnnotationList annotations = twentyAnnotations();
    for (auto _ : state)
        push(service, renderOverlay(annotations, std::nullopt, kRegion, scaleOf(state)));
}

// What the recording screen pushes while a stroke is being drawn over 20 marks: the marks'
// picture is kept from one push to the next and only the stroke in progress is drawn anew.
void BM_OverlayPushWhileDrawing(benchmark::State &state)
{
    FakeRecorderEnd end;
    RecorderService service(end.messenger);
    const AnnotationList annotations = twentyAnnotations();
    OverlayRenderer renderer;
    double length = 200;
    for (auto _ : state) {
        // The stroke grows with every push, as the pointer moves on.
        length = length >= 600 ? 200 : length + 8;
        const Annotation inProgress =
            FreehandAnnotation { 0xFF1FB04A, 4, stroke(QPointF(200, 300), length, 40), false };
        push(service, renderer.render(annotations, inProgress, kRegion, scaleOf(state)));
    }
}

void scales(benchmark::internal::Benchmark *b)
{
    b->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_RenderOverlay)->Apply(scales);
BENCHMARK(BM_SendOverlay)->Apply(scales);
BENCHMARK(BM_OverlayPush)->Apply(scales);
BENCHMARK(BM_OverlayPushWhileDrawing)->Apply(scales);

// What reaches the recorder: a picture of the region's size with the marks in it (a rectangle's
// edge, a highlighter at its own strength) and the desktop left clear between them.
bool checked(double scale, int width, int height)
{
    FakeRecorderEnd end;
    end.keep = true;
    RecorderService service(end.messenger);
    push(service, renderOverlay(twentyAnnotations(), std::nullopt, kRegion, scale));
    const auto &map = end.last.get<engine::EncodableMap>();
    const auto field = [&](const char *name) -> const engine::EncodableValue & {
        return map.at(engine::EncodableValue(name));
    };
    const auto &rgba = field("rgba").get<engine::ByteList>();
    if (field("width").get<int32_t>() != width || field("height").get<int32_t>() != height ||
        rgba.size() != size_t(width) * height * 4)
        return false;
    const double k = width / kRegion.width();
    const auto alpha = [&](QPointF p) {
        return rgba[(size_t(std::lround(p.y() * k)) * width + size_t(std::lround(p.x() * k))) * 4 + 3];
    };
    // The first rectangle's top edge, the first highlighter's start, an empty spot.
    return alpha(QPointF(240, 260)) == 255 && alpha(QPointF(152, 500)) > 40 &&
        alpha(QPointF(152, 500)) < 200 && alpha(QPointF(960, 640)) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the program does at start.
    pictarra::engine::keepLargeBuffersForReuse();
    if (!checked(1, 1920, 1080) || !checked(2, 2560, 1440)) {
        std::fprintf(stderr, "overlay_push_bench: the overlay that arrives is wrong\n");
        return EXIT_FAILURE;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
