// The delivered picture of a whole-monitor selection with a few annotations, at 1920x1080 and
// 3840x2160 (a 4K monitor at 200 %, so the annotations are scaled): composing it alone, encoding
// it alone, and both as an output does them. The picture is checked once before timing.
//
//   build/bin/final_image_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "app/screens/final_image.h"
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

FinalImageSource wholeMonitor(int physicalWidth)
{
    const QSize physical(physicalWidth, physicalWidth * 9 / 16);
    const double scale = physicalWidth / 1920.0;
    const QSizeF logical = QSizeF(physical) / scale;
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
    return { frozenMonitor(physical), QRectF(QPointF(0, 0), logical), logical, annotations };
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_ComposeFinal(benchmark::State &state)
{
    const FinalImageSource source = wholeMonitor(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(composeFinal(source));
}

void BM_EncodeFinal(benchmark::State &state)
{
    const QImage picture = composeFinal(wholeMonitor(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(picture));
}

void BM_ComposeAndEncodeFinal(benchmark::State &state)
{
    const FinalImageSource source = wholeMonitor(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(composeFinal(source)));
}

BENCHMARK(BM_ComposeFinal)->Apply(sizes);
BENCHMARK(BM_EncodeFinal)->Apply(sizes);
BENCHMARK(BM_ComposeAndEncodeFinal)->Apply(sizes);

// The picture must be the monitor's pixels where nothing is drawn, and survive encoding.
bool checked(int width)
{
    const FinalImageSource source = wholeMonitor(width);
    const QImage picture = composeFinal(source);
    const QImage decoded = QImage::fromData(encodePng(picture), "PNG");
    const QRect corner(0, source.image.height() - 40, 40, 40);
    return picture.size() == source.image.size() &&
        decoded.convertToFormat(QImage::Format_RGB32) == picture &&
        picture.copy(corner) == source.image.copy(corner) && picture != source.image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int width : { 1920, 3840 }) {
        if (!checked(width)) {
            std::fprintf(stderr, "final_image_bench: the %d px picture is wrong\n", width);
            return EXIT_FAILURE;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
