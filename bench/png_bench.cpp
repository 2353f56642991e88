// PNG encoding of a final picture: Pictarra's encoder beside Qt's own writer (its default level
// and its fastest compressing level), at 1920x1080 and 3840x2160, on a generated desktop
// picture (panel, text-heavy windows, flat areas, photo-like wallpaper and an image in a page),
// and on a photograph-like plasma fractal of 3600x1900 (a region of a 4K wallpaper; the third
// argument 1).
// Every encoder's output is decoded once and compared with the picture before it is timed; the
// "bytes" counter is the file size.
//
//   build/bin/png_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "app/services/png_encoder.h"
#include "bench/photo_picture.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>

namespace {

// Smooth light and colour with a little per-pixel grain, as a decoded photograph has.
void paintPhoto(QImage &image, const QRect &area, std::mt19937 &random)
{
    std::uniform_int_distribution<int> grain(-3, 3);
    const double w = area.width(), h = area.height();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Rows are written as raw QRgb without a bounds check, so the area must lie inside the
        // image and the image must have 32 bits a pixel. Both callers pass the whole rectangle of
        // an RGB32 image.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double v = (y - area.top()) / h;
        for (int x = area.left(); x <= area.right(); ++x) {
            const double u = (x - area.left()) / w;
            // The weights add up to 0.95, so red stays between 70 - 28.5 - 3 and 190 + 28.5 + 3,
            // about 38 to 222. Green and blue keep inside the byte range in the same way, so no
            // flat clipped areas appear.
            const double cloud = std::sin(u * 9.0 + std::sin(v * 5.0) * 2.0) * 0.5 +
                std::sin(v * 13.0 + u * 3.0) * 0.3 + std::sin((u + v) * 23.0) * 0.15;
            const int r = int(70 + 120 * v + 30 * cloud) + grain(random);
            const int g = int(110 + 60 * u + 40 * cloud) + grain(random);
            const int b = int(170 - 60 * v + 25 * cloud) + grain(random);
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
}

QString words(std::mt19937 &random, int count)
{
    // Split once, on single spaces, so punctuation stays attached: "grab(rect);" counts as one
    // word.
    static const QStringList vocabulary =
        QString::fromLatin1(
            "the capture editor keeps a frozen picture of the monitor while the user selects a "
            "region and draws arrows rectangles text stamps before copying saving or uploading "
            "const auto image = grab(rect); if (!image) return; for int x = 0; x < width; ++x "
            "settings tray shortcut window clipboard png zlib stripe thread compress filter")
            .split(QLatin1Char(' '));
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << vocabulary[random() % vocabulary.size()];
    return out.join(QLatin1Char(' '));
}

// Uses the font the caller has set on the painter. The area gives the left edge and the vertical
// range; its right edge is not consulted, so a long line runs on past it.
void paintTextLines(QPainter &painter, const QRect &area, int lineHeight, std::mt19937 &random,
                    const std::vector<QColor> &colours, int indentStep)
{
    // y is the text's baseline, hence the first line sits one line height below the top. Every
    // line draws its colour, an indent of 0 to 3 steps and 3 to 11 words from the generator; with
    // a step of 0 the indent is still drawn, but has no effect.
    for (int y = area.top() + lineHeight; y < area.bottom(); y += lineHeight) {
        painter.setPen(colours[random() % colours.size()]);
        const int indent = int(random() % 4) * indentStep;
        painter.drawText(area.left() + indent, y, words(random, 3 + int(random() % 9)));
    }
}

// Paints from back to front: wallpaper, panel, editor, browser over the editor's right side, and
// the terminal over the lower part of both. All of it shares one generator with a fixed seed, so
// an extra line of text in the editor also changes the words in the later windows and the grain of
// the page's photo.
QImage desktopPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(20240611);
    // Has to come before the painter is opened: it writes the scan lines directly, and the rest is
    // drawn on top.
    paintPhoto(image, image.rect(), random);
    // Coordinates below are for a screen 1920 wide and scale by the width alone: at 3840 s is 2
    // and the 28 px panel becomes 56 px. The height only decides how much of the layout fits.
    const double s = width / 1920.0;
    auto scaled = [s](double x, double y, double w, double h) {
        return QRect(int(x * s), int(y * s), int(w * s), int(h * s));
    };

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Qt substitutes another font where DejaVu is not installed, which changes the glyphs and so
    // the file sizes. Compare byte counts only between machines with the same fonts.
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(int(13 * s));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(int(13 * s));

    // Top panel.
    painter.fillRect(scaled(0, 0, 1920, 28), QColor(34, 36, 40));
    painter.setFont(sans);
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(scaled(12, 0, 600, 28), Qt::AlignVCenter,
                     QStringLiteral("Activities    Files    Editor    Terminal    Browser"));
    painter.drawText(scaled(1700, 0, 200, 28), Qt::AlignVCenter | Qt::AlignRight,
                     QStringLiteral("Tue 11 Jun  14:32"));

    // Draws shadow, body and title bar, and returns the frame without the bar, as the area for the
    // content. It leaves the painter with the sans font and its own pen and brush, so a caller
    // must set its font and colours after the call, not before.
    auto window = [&](const QRect &frame, const QColor &body, const QString &title) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawRoundedRect(frame.translated(int(4 * s), int(6 * s)), 8 * s, 8 * s);
        painter.setBrush(body);
        painter.drawRoundedRect(frame, 8 * s, 8 * s);
        const QRect bar(frame.left(), frame.top(), frame.width(), int(34 * s));
        painter.setBrush(QColor(236, 236, 238));
        painter.drawRoundedRect(bar, 8 * s, 8 * s);
        painter.setPen(QColor(40, 40, 40));
        painter.setFont(sans);
        painter.drawText(bar, Qt::AlignCenter, title);
        return frame.adjusted(0, int(34 * s), 0, 0);
    };

    // Code editor: gutter, syntax colours, flat background.
    QRect editor = window(scaled(60, 70, 900, 760), QColor(250, 250, 250),
                          QStringLiteral("png_encoder.cpp — Editor"));
    painter.fillRect(QRect(editor.left(), editor.top(), int(48 * s), editor.height()),
                     QColor(238, 238, 240));
    painter.setFont(mono);
    // The text starts at 60, clear of the 48 px gutter.
    paintTextLines(painter, editor.adjusted(int(60 * s), 0, 0, 0), int(18 * s), random,
                   { QColor(30, 30, 30), QColor(0, 92, 197), QColor(163, 21, 21), QColor(0, 128, 0),
                     QColor(111, 66, 193) },
                   int(28 * s));

    // Browser: headings, paragraphs, an image in the page, buttons.
    QRect page =
        window(scaled(820, 180, 1000, 820), Qt::white, QStringLiteral("Pictarra — Web Browser"));
    painter.fillRect(QRect(page.left(), page.top(), page.width(), int(40 * s)),
                     QColor(245, 246, 248));
    // Painted into an image of its own, because paintPhoto writes raw rows and the painter is
    // still active on the main picture.
    QImage photo(int(440 * s), int(300 * s), QImage::Format_RGB32);
    paintPhoto(photo, photo.rect(), random);
    painter.drawImage(page.topLeft() + QPoint(int(520 * s), int(70 * s)), photo);
    QFont heading = sans;
    heading.setPixelSize(int(26 * s));
    heading.setBold(true);
    painter.setFont(heading);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(page.left() + int(30 * s), page.top() + int(90 * s),
                     QStringLiteral("Screenshots, annotated"));
    painter.setFont(sans);
    paintTextLines(
        painter,
        QRect(page.left() + int(30 * s), page.top() + int(110 * s), int(470 * s), int(600 * s)),
        int(20 * s), random, { QColor(50, 50, 50), QColor(26, 13, 171) }, 0);
    painter.setBrush(QColor(37, 99, 235));
    painter.setPen(Qt::NoPen);
    // Lefts of 520, 670 and 820 with a width of 130: the last button ends at 950, inside the 1000
    // px page, and all three sit below the photo, which ends at 370.
    for (int i = 0; i < 3; ++i)
        painter.drawRoundedRect(QRect(page.left() + int((520 + i * 150) * s),
                                      page.top() + int(400 * s), int(130 * s), int(36 * s)),
                                6 * s, 6 * s);

    // Terminal: dark, monospaced, mostly empty.
    QRect terminal = window(scaled(140, 640, 760, 400), QColor(30, 30, 30),
                            QStringLiteral("~/pictarra — Terminal"));
    painter.setFont(mono);
    // Leaving out the lowest 150 px keeps part of the window flat: at scale 1 the text gets 216
    // px, which is 11 lines of 18 px.
    paintTextLines(painter, terminal.adjusted(int(10 * s), 0, 0, -int(150 * s)), int(18 * s),
                   random, { QColor(220, 220, 220), QColor(80, 200, 120) }, 0);
    painter.end();
    return image;
}

// Makes each picture on first use and keeps it for the whole run, so benchmarks of the same size
// encode the same pixels. The returned reference stays valid when other sizes are added, since a
// std::map does not move its elements.
const QImage &picture(int width, int height, bool photo)
{
    static std::map<std::tuple<int, int, bool>, QImage> cache;
    // A missing key gets a null image here, which is what marks the picture as not yet made.
    auto &image = cache[{ width, height, photo }];
    if (image.isNull())
        image = photo ? bench::plasmaPicture(width, height) : desktopPicture(width, height);
    return image;
}

// Reads width, height and the photo flag by position, so every benchmark that uses it must be
// registered with three arguments.
const QImage &picture(benchmark::State &state)
{
    return picture(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
}

// Gives an empty array when writing fails; decodesTo then rejects it, so a failed writer is
// reported and not timed.
QByteArray qtWriter(const QImage &image, int quality)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return png;
}

bool decodesTo(const QByteArray &png, const QImage &expected)
{
    QImage decoded;
    if (!decoded.loadFromData(png, "PNG"))
        return false;
    // QImage compares images of different formats as unequal, so the decoded one is first brought
    // to the expected picture's RGB32. This checks size and colours, not whether the file was
    // stored with an alpha channel.
    return decoded.convertToFormat(QImage::Format_RGB32) == expected;
}

template<typename Encode> void encodeBenchmark(benchmark::State &state, Encode encode)
{
    const QImage &image = picture(state);
    // Encoding once ahead of the loop also keeps the making of the picture, on its first use, out
    // of the measured time.
    const QByteArray first = encode(image);
    if (!decodesTo(first, image)) {
        state.SkipWithError("the output does not decode to the picture");
        return;
    }
    for (auto _ : state) {
        QByteArray png = encode(image);
        benchmark::DoNotOptimize(png.constData());
    }
    // A plain value from the checked output, not a sum over the iterations.
    state.counters["bytes"] = double(first.size());
}

void BM_Pictarra(benchmark::State &state)
{
    encodeBenchmark(state, [](const QImage &image) { return pictarra::app::encodePng(image); });
}

// A final picture painted in Qt's preferred format: opaque, but every pixel must be looked at
// before the file can say RGB.
void BM_PictarraPremultiplied(benchmark::State &state)
{
    // Converted outside the timed loop. The source is opaque, so premultiplying changes no colour
    // and the output can still be compared exactly with the RGB32 picture.
    const QImage premultiplied =
        picture(state).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The lambda ignores the picture it is handed, which serves only as the expected result, and
    // encodes the converted copy.
    encodeBenchmark(state, [&](const QImage &) { return pictarra::app::encodePng(premultiplied); });
}

void BM_PictarraOneThread(benchmark::State &state)
{
    encodeBenchmark(state, [](const QImage &image) {
        return pictarra::app::encodePng(image, { 1, 1, 0 });
    });
}

// Qt maps quality q to zlib level (100 - q) * 9 / 91: 85 is level 1, -1 its default (6).
void BM_QtWriterDefault(benchmark::State &state)
{
    encodeBenchmark(state, [](const QImage &image) { return qtWriter(image, -1); });
}

void BM_QtWriterLevel1(benchmark::State &state)
{
    // (100 - 85) * 9 / 91 is 135 / 91, cut to 1. A quality of 90 would give 90 / 91, cut to 0,
    // which is no compression at all.
    encodeBenchmark(state, [](const QImage &image) { return qtWriter(image, 85); });
}

// Wall time is what the user waits; process CPU time shows the work of every thread.
void sizes(benchmark::internal::Benchmark *benchmark)
{
    // The third argument picks the picture: 0 the desktop, 1 the plasma. With UseRealTime the
    // library also chooses its iteration count by wall time, so work spread over threads does not
    // cut a run short.
    benchmark->Args({ 1920, 1080, 0 })
        ->Args({ 3840, 2160, 0 })
        ->Args({ 3600, 1900, 1 })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

BENCHMARK(BM_Pictarra)->Apply(sizes);
BENCHMARK(BM_PictarraPremultiplied)->Apply(sizes);
BENCHMARK(BM_PictarraOneThread)->Apply(sizes);
BENCHMARK(BM_QtWriterLevel1)->Apply(sizes);
BENCHMARK(BM_QtWriterDefault)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is made, which reads it when choosing its platform
    // plugin. A platform given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Handled before the benchmark library sees the arguments, and leaves without running any
    // benchmark.
    if (argc > 2 && QByteArray(argv[1]) == "--save") {
        // For looking at what is measured, as our encoder writes it:
        //   png_bench --save out.png [width height [photo]]
        const int width = argc > 4 ? std::atoi(argv[3]) : 1920;
        // Width and height count only as a pair: with just one of them given, both defaults are
        // used.
        const int height = argc > 4 ? std::atoi(argv[4]) : 1080;
        const bool photo = argc > 5 && std::atoi(argv[5]) != 0;
        QFile file(QString::fromLocal8Bit(argv[2]));
        const QByteArray png = pictarra::app::encodePng(picture(width, height, photo));
        // The exit code is 1 when the file cannot be opened or not all bytes were accepted.
        return file.open(QIODevice::WriteOnly) && file.write(png) == png.size() ? 0 : 1;
    }
    // Takes the library's own flags out of argc and argv; Qt has already removed its own above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
