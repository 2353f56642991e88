// Build-time tool: renders an SVG into square PNGs.
//   render_svg <input.svg> <output.png> <size> [<output.png> <size>]...
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name and the input take two places, and the rest must be pairs: 4 or 6 arguments
    // pass, 5 leaves an output without its size.
    if (args.size() < 4 || (args.size() - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: render_svg <input.svg> (<output.png> <size>)...\n");
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_svg: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    for (int i = 2; i + 1 < args.size(); i += 2) {
        bool ok = false;
        const int size = args[i + 1].toInt(&ok);
        // Sizes are checked pair by pair, so pictures written for earlier pairs stay on disk when
        // a later size is bad.
        if (!ok || size < 1) {
            std::fprintf(stderr, "render_svg: bad size %s\n", qPrintable(args[i + 1]));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing is stretched to fill the square, whatever its own proportions.
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        // Painting used premultiplied alpha; the file is saved from a straight-alpha copy.
        if (!image.convertToFormat(QImage::Format_ARGB32).save(args[i], "PNG")) {
            std::fprintf(stderr, "render_svg: cannot write %s\n", qPrintable(args[i]));
            return 1;
        }
    }
    return 0;
}
