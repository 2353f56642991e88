// The delivered picture of a selection with a few annotations: composing it alone, encoding it
// alone, and both as an output does them. Arguments: the monitor's physical width (16:9), its
// scale in percent, and 1 for the whole monitor or 0 for a region whose edges lie between logical
// pixels at fractional scales (physical 333,211 to 143,25 px short of the far corner). 1920x1080
// at 100 % and 125 % (a fractional scale must cost no more than none) and 3840x2160 at 200 % (the
// annotations scaled). The pictures are checked once before timing.
//
//   build/bin/final_image_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "app/screens/capture/final_image.h"
#include "app/services/png_encoder.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace pictarra::app;

// A desktop-like frozen picture: panel, windows with text lines, a gradient wallpaper.
QImage frozenMonitor(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor(40, 80, 140));
    wallpaper.setColorAt(1, QColor(200, 120, 80));
    painter.fillRect(image.rect(), wallpaper);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 36), QColor(30, 30, 36));
    const double k = size.width() / 1920.0;
    for (int w = 0; w < 3; ++w) {
        const QRectF window(QPointF(100 + w * 560, 120 + w * 90) * k, QSizeF(720, 560) * k);
        painter.fillRect(window, QColor(250, 250, 252));
        painter.setPen(QColor(40, 40, 48));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), int(9 * k)));
        for (int line = 0; line < 26; ++line)
            painter.drawText(
                window.topLeft() + QPointF(16, 30 + line * 20) * k,
                QStringLiteral("Line %1 of a document, with words that wrap on and on").arg(line));
    }
    return image;
}

CommittedAnnotation committed(Annotation annotation)
{
    return std::make_shared<const Annotation>(std::move(annotation));
}

FinalImageSource selectionOf(int physicalWidth, int scalePercent, bool whole)
{
    const QSize physical(physicalWidth, physicalWidth * 9 / 16);
    const double scale = scalePercent / 100.0;
    const QSizeF logical = QSizeF(physical) / scale;
    const QRectF region = whole
        ? QRectF(QPointF(0, 0), logical)
        : QRectF(QPointF(333, 211) / scale,
                 QPointF(physical.width() - 143, physical.height() - 25) / scale);
    const AnnotationList annotations {
        committed(ShapeAnnotation {
            0xFFFF1F1F, 4, ShapeKind::rectangle, ShapeFill::none, { 300, 200 }, { 900, 600 } }),
        committed(ShapeAnnotation {
            0xFFFF1F1F, 4, ShapeKind::arrow, ShapeFill::none, { 1400, 900 }, { 950, 620 } }),
        committed(FreehandAnnotation {
            0xFF1F97B0, 4, { { 1000, 300 }, { 1050, 340 }, { 1120, 330 }, { 1200, 400 } }, false }),
        committed(FreehandAnnotation { 0xFFFFB454, 4, { { 200, 700 }, { 700, 700 } }, true }),
        committed(TextAnnotation { 0xFFFF1F1F, 0, { 320, 620 }, QStringLiteral("Look here"), 22 }),
        committed(StampAnnotation { 0xFF1F97B0, 0, StampKind::check, { 1500, 500 }, 36 }),
    };
    return { frozenMonitor(physical), region, logical, annotations };
}

FinalImageSource selectionOf(const benchmark::State &state)
{
    return selectionOf(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({ "width", "scale", "whole" })
        ->Args({ 1920, 100, 1 })
        ->Args({ 1920, 125, 1 })
        ->Args({ 1920, 100, 0 })
        ->Args({ 1920, 125, 0 })
        ->Args({ 3840, 200, 1 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void BM_ComposeFinal(benchmark::State &state)
{
    const FinalImageSource source = selectionOf(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(composeFinal(source));
}

void BM_EncodeFinal(benchmark::State &state)
{
    const QImage picture = composeFinal(selectionOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(picture));
}

void BM_ComposeAndEncodeFinal(benchmark::State &state)
{
    const FinalImageSource source = selectionOf(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(composeFinal(source)));
}

BENCHMARK(BM_ComposeFinal)->Apply(sizes);
BENCHMARK(BM_EncodeFinal)->Apply(sizes);
BENCHMARK(BM_ComposeAndEncodeFinal)->Apply(sizes);

// The picture must be the monitor's pixels between the region's physical edges where nothing is
// drawn, and survive encoding.
bool checked(int width, int scalePercent, bool whole)
{
    const FinalImageSource source = selectionOf(width, scalePercent, whole);
    const QImage picture = composeFinal(source);
    const QImage decoded = QImage::fromData(encodePng(picture), "PNG");
    const int height = source.image.height();
    const QRect pixels =
        whole ? source.image.rect() : QRect(QPoint(333, 211), QPoint(width - 144, height - 26));
    const QRect corner(0, pixels.height() - 40, 40, 40);
    return picture.size() == pixels.size() &&
        decoded.convertToFormat(QImage::Format_RGB32) == picture &&
        picture.copy(corner) == source.image.copy(corner.translated(pixels.topLeft())) &&
        picture != source.image.copy(pixels);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    struct Check
    {
        int width, scale;
        bool whole;
    };
    for (const Check &c :
         { Check { 1920, 100, true }, Check { 1920, 125, true }, Check { 1920, 100, false },
           Check { 1920, 125, false }, Check { 3840, 200, true } }) {
        if (!checked(c.width, c.scale, c.whole)) {
            std::fprintf(stderr, "final_image_bench: the picture at %d px, %d %%, %s is wrong\n",
                         c.width, c.scale, c.whole ? "whole monitor" : "region");
            return EXIT_FAILURE;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
