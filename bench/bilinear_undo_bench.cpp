// Taking back the desktop's 2x bilinear enlargement of a monitor of scale 1 (a mixed-scale
// layout's picture), for a 1920x1080 monitor, on three pictures: noise (the hardest case: no
// pixel repeats a neighbour), a photograph-like plasma, and a desktop-like picture (flat panels,
// text, a gradient). Counters: "exact" is the share of channel levels that come back exactly,
// "worst" the largest difference in levels; both come from comparing each result with the
// picture before it was enlarged.
//
//   build/bin/bilinear_undo_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "bench/photo_picture.h"
#include "plugins/screen/bilinear_undo.h"
#include "tests/support/desktop_enlargement.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

QImage noisePicture(QSize size)
{
    std::mt19937 random(7);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return image;
}

QImage desktopPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(30, 60, 110));
    sky.setColorAt(1, QColor(190, 120, 60));
    painter.fillRect(image.rect(), sky);
    painter.fillRect(0, 0, size.width(), 32, QColor(40, 40, 44));
    std::mt19937 random(3);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int window = 0; window < 4; ++window) {
        const QRect frame(80 + window * 380, 90 + window * 120, 900, 560);
        painter.fillRect(frame, QColor(248, 248, 246));
        painter.fillRect(frame.adjusted(0, 0, 0, -(frame.height() - 36)), QColor(222, 222, 226));
        painter.setPen(QColor(30, 30, 30));
        for (int line = 0; line < 24; ++line) {
            QString text;
            for (int c = 0; c < 70; ++c)
                text += QChar(random() % 5 ? 'a' + int(random() % 26) : ' ');
            painter.drawText(frame.left() + 14, frame.top() + 60 + line * 20, text);
        }
    }
    painter.end();
    return image;
}

void undo(benchmark::State &state, const QImage &original)
{
    const QImage enlarged = pictarra::testing::enlargeLikeTheDesktop(original);
    QImage back;
    for (auto _ : state) {
        back = pictarra::plugins::undoBilinearEnlargement(enlarged, original.size());
        benchmark::DoNotOptimize(back.constBits());
    }
    if (back.size() != original.size()) {
        state.SkipWithError("no picture came back");
        return;
    }
    const auto found = pictarra::testing::closeness(back, original);
    state.counters["exact"] = found.exact;
    state.counters["worst"] = found.worst;
}

const QSize kMonitor(1920, 1080);

void noise(benchmark::State &state) { undo(state, noisePicture(kMonitor)); }
void photo(benchmark::State &state) { undo(state, bench::plasmaPicture(1920, 1080)); }
void desktop(benchmark::State &state) { undo(state, desktopPicture(kMonitor)); }

} // namespace

BENCHMARK(noise)->Unit(benchmark::kMillisecond);
BENCHMARK(photo)->Unit(benchmark::kMillisecond);
BENCHMARK(desktop)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
