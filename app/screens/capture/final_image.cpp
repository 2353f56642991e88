#include "app/screens/capture/final_image.h"

#include "app/controls/annotation/annotation_fonts.h"
#include "app/controls/annotation/annotation_painter.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "app/services/png_encoder.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <cmath>
#include <cstring>
#include <memory>

namespace pictarra::app {

namespace {

int roundHalfAwayFromZero(double value)
{
    return int(std::round(value)); // std::round takes halves away from zero
}

// Where the region lies in the picture, in whole device pixels, and how the editor's logical
// coordinates scale onto them.
struct FinalGeometry
{
    double sx = 1;
    double sy = 1;
    QRect pixels; // in the picture, cut to it
    QSize out;
    QImage::Format format = QImage::Format_RGB32;
};

FinalGeometry finalGeometry(const FinalImageSource &source)
{
    const QImage &image = source.image;
    if (image.isNull())
        throw FinalImageError("there is no picture");
    if (source.screenSize.width() <= 0 || source.screenSize.height() <= 0)
        throw FinalImageError("the editor has no size");
    FinalGeometry g;
    g.sx = image.width() / source.screenSize.width();
    g.sy = image.height() / source.screenSize.height();
    g.pixels = finalPixelRect(source.selection, source.screenSize, image.size());
    g.out = g.pixels.size();
    if (g.pixels.isEmpty())
        throw FinalImageError("the region holds no pixels of the picture");
    // Opaque desktop pictures stay RGB32 so the encoder writes them as RGB.
    g.format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return g;
}

AnnotationList mappedAnnotations(const FinalImageSource &source, const FinalGeometry &g)
{
    // Annotations are placed from the picture's first delivered pixel: where the region was cut
    // to the picture, that is not the region's own edge.
    const QPointF origin = g.pixels.topLeft();
    const double sx = g.sx, sy = g.sy;
    const PointMap toOutput = [origin, sx, sy](const QPointF &p) {
        return QPointF(p.x() * sx, p.y() * sy) - origin;
    };
    AnnotationList mapped;
    mapped.reserve(source.annotations.size());
    for (const CommittedAnnotation &annotation : source.annotations)
        mapped.push_back(
            std::make_shared<const Annotation>(remapAnnotation(*annotation, toOutput, sx)));
    return mapped;
}

// Paints rows [firstRow, firstRow + band.height()) of the delivered picture into `band`.
// Every row comes out as it would in the whole picture: the picture is moved by whole pixels
// only, so sampling and anti-aliasing fall on the same pixels.
void paintFinalBand(QImage &band, int firstRow, const FinalImageSource &source,
                    const FinalGeometry &g, const AnnotationList &mapped)
{
    const QImage &image = source.image;
    const QRect &from = g.pixels;
    // The region's pixels as they are: copied row by row where the layouts match, drawn 1:1
    // otherwise.
    const bool copyRows = image.format() == QImage::Format_RGB32 && g.format == QImage::Format_RGB32;
    if (copyRows) {
        const auto left = qsizetype(from.left()) * 4;
        const qsizetype bytes = qsizetype(g.out.width()) * 4;
        for (int y = 0; y < band.height(); ++y)
            std::memcpy(band.scanLine(y), image.constScanLine(from.top() + firstRow + y) + left,
                        bytes);
    } else {
        band.fill(Qt::black);
    }
    QPainter painter(&band);
    painter.translate(0, -firstRow);
    if (!copyRows)
        painter.drawImage(QPoint(0, 0), image, from);
    if (mapped.empty())
        return;
    painter.setClipRect(QRect(QPoint(0, 0), g.out));
    AnnotationPainter(mapped).paint(painter, QSizeF(g.out));
}

} // namespace

std::optional<FinalImageSource> finalImageSource(const QuickclipCaptureScreen &screen)
{
    if (!screen.image() || screen.image()->isNull() || !screen.selection())
        return std::nullopt;
    // The monitor's exact size: the window's is rounded to whole logical pixels, which would
    // scale the region's far edges off the device pixels they lie on.
    return FinalImageSource { *screen.image(), *screen.selection(), screen.monitorSize(),
                              screen.annotationSession().annotations() };
}

QRect finalPixelRect(const QRectF &selection, QSizeF screenSize, QSize imageSize)
{
    const double sx = imageSize.width() / screenSize.width();
    const double sy = imageSize.height() / screenSize.height();
    // Each edge on its own: a region of fractional logical edges covers whole device pixels on
    // screen, and those are the pixels to deliver, without a resampled or widened copy.
    const int left = roundHalfAwayFromZero(selection.left() * sx);
    const int top = roundHalfAwayFromZero(selection.top() * sy);
    const int right = roundHalfAwayFromZero(selection.right() * sx);
    const int bottom = roundHalfAwayFromZero(selection.bottom() * sy);
    return QRect(left, top, right - left, bottom - top).intersected(QRect(QPoint(0, 0), imageSize));
}

QImage composeFinal(const FinalImageSource &source)
{
    const FinalGeometry g = finalGeometry(source);
    QImage out(g.out, g.format);
    if (out.isNull())
        throw FinalImageError("no memory for the picture");
    paintFinalBand(out, 0, source, g, mappedAnnotations(source, g));
    return out;
}

QByteArray encodeFinal(const FinalImageSource &source, const PngEncodeOptions &options)
{
    const FinalGeometry g = finalGeometry(source);
    const AnnotationList mapped = mappedAnnotations(source, g);
    return encodePng(
        g.out, g.format,
        [&](QImage &band, int firstRow) { paintFinalBand(band, firstRow, source, g, mapped); },
        options);
}

QCoro::Task<QByteArray> renderFinal(FinalImageSource source)
{
    // Qt 6 draws text into images on any thread; the font families are looked up (and the
    // stamp font loaded) here first, so the worker never registers fonts.
    annotationTextFamily();
    stampFontFamily();

    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, source = std::move(source)] {
        try {
            promise->addResult(encodeFinal(source));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

} // namespace pictarra::app
