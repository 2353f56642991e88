// Cost of repainting the capture editor's scrim while a selection is dragged on a 3840x2160
// monitor: each iteration moves the selection by a few pixels and repaints the frozen picture and
// the scrim, either over the whole surface or only over ScrimPainter::changedRegion (what a
// widget gets when it asks to update just that region). "Time" is wall-clock, "CPU" counts every
// thread of the process. Runs offscreen:
//   build/bin/annotation_scrim_bench
#include "app/controls/annotation/annotation_blur.h"
#include "app/controls/cover/scrim_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace pictarra::app;

namespace {

constexpr QSize kMonitor(3840, 2160);

// Something like a desktop: large flat areas with fine detail, physical pixels.
const QImage &frozenPicture()
{
    static const QImage picture = [] {
        QImage image(kMonitor, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, kMonitor.width(), kMonitor.height());
        gradient.setColorAt(0, QColor(0x20, 0x30, 0x40));
        gradient.setColorAt(1, QColor(0xD0, 0xE0, 0xF0));
        painter.fillRect(image.rect(), gradient);
        QRandomGenerator random(7);
        for (int i = 0; i < 4000; ++i) {
            painter.fillRect(QRect(random.bounded(kMonitor.width()),
                                   random.bounded(kMonitor.height()), random.bounded(200),
                                   random.bounded(12)),
                             QColor::fromRgb(random.generate()));
        }
        return image;
    }();
    return picture;
}

// One pointer move: the selection shifts by a few pixels, back and forth.
QRectF selectionAt(std::int64_t step, QSizeF logical, QSizeF size)
{
    const QPointF origin((logical.width() - size.width()) / 2,
                         (logical.height() - size.height()) / 2);
    const double dx = (step % 8 < 4 ? 3 : -3) * double(step % 4);
    return QRectF(origin + QPointF(dx, dx / 2), size);
}

// As a widget repaints a dirty region: its painter starts with the region as the engine's system
// clip; the picture is drawn piece by piece (1:1, device pixels), then the scrim once.
void repaint(QImage &surface, const QRegion &deviceDirty, const QRectF &selection, QSizeF logical)
{
    const double ratio = surface.devicePixelRatio();
    surface.paintEngine()->setSystemClip(deviceDirty);
    QPainter painter(&surface);
    for (const QRect &piece : deviceDirty) {
        const QRectF area(QPointF(piece.topLeft()) / ratio, QSizeF(piece.size()) / ratio);
        painter.setClipRect(area);
        painter.drawImage(area, frozenPicture(), QRectF(piece));
    }
    painter.setClipping(false);
    ScrimPainter(selection).paint(painter, logical);
    painter.end();
    surface.paintEngine()->setSystemClip(QRegion());
}

QRegion toDevice(const QRegion &logical, double ratio)
{
    QRegion device;
    for (const QRect &r : logical)
        device += QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect();
    return device;
}

// Arguments: selection width and height (logical), device pixel ratio in percent, and whether
// only the changed region is repainted.
void BM_ScrimDrag(benchmark::State &state)
{
    const double ratio = double(state.range(2)) / 100;
    const bool partial = state.range(3) != 0;
    const QSizeF logical = QSizeF(kMonitor) / ratio;
    const QSizeF selectionSize(double(state.range(0)), double(state.range(1)));
    QImage surface(kMonitor, QImage::Format_RGB32);
    surface.setDevicePixelRatio(ratio);
    frozenPicture();
    std::int64_t step = 0;
    QRectF previous = selectionAt(step, logical, selectionSize);
    repaint(surface, QRegion(surface.rect()), previous, logical);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        const QRectF next = selectionAt(++step, logical, selectionSize);
        const QRegion dirty = partial
            ? toDevice(ScrimPainter::changedRegion(previous, next, logical), ratio)
            : QRegion(surface.rect());
        for (const QRect &r : dirty)
            pixels += qint64(r.width()) * r.height();
        repaint(surface, dirty, next, logical);
        benchmark::DoNotOptimize(surface.constBits());
        previous = next;
    }
    state.counters["Mpx/frame"] =
        benchmark::Counter(double(pixels) / 1e6 / double(state.iterations()));
}

BENCHMARK(BM_ScrimDrag)
    ->ArgNames({ "w", "h", "dpr%", "partial" })
    ->Args({ 3000, 1700, 100, 0 })
    ->Args({ 3000, 1700, 100, 1 })
    ->Args({ 600, 400, 100, 0 })
    ->Args({ 600, 400, 100, 1 })
    ->Args({ 1500, 850, 200, 0 })
    ->Args({ 1500, 850, 200, 1 })
    ->MeasureProcessCPUTime() // Qt's raster engine hands large fills to its thread pool
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The scrim alone, without the picture under it, over the whole 4K surface.
void BM_ScrimOnly(benchmark::State &state)
{
    QImage surface(kMonitor, QImage::Format_RGB32);
    surface.fill(Qt::gray);
    const QSizeF logical(kMonitor);
    std::int64_t step = 0;
    for (auto _ : state) {
        QPainter painter(&surface);
        ScrimPainter(selectionAt(++step, logical, QSizeF(3000, 1700))).paint(painter, logical);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
}

BENCHMARK(BM_ScrimOnly)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// For comparison, the straightforward glow: the stroked ring blurred as a mask over the whole
// selection (what the scrim would cost per move without its closed form).
void BM_GlowByMaskBlur(benchmark::State &state)
{
    QImage surface(kMonitor, QImage::Format_RGB32);
    surface.fill(Qt::gray);
    const QSizeF logical(kMonitor);
    std::int64_t step = 0;
    for (auto _ : state) {
        const QRectF rect = selectionAt(++step, logical, QSizeF(3000, 1700));
        QPainter painter(&surface);
        paintBlurred(painter, rect, 6, QColor(0x1F, 0x97, 0xB0, 153), [&](QPainter &mask) {
            mask.setPen(QPen(Qt::black, 5));
            mask.drawRect(rect);
        });
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
}

BENCHMARK(BM_GlowByMaskBlur)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
