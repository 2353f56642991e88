#include "app/screens/final_image.h"

#include "app/controls/annotation_fonts.h"
#include "app/controls/annotation_painter.h"
#include "app/screens/quickclip_capture_screen.h"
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

// Where the region lies in the picture and how large the delivered picture is.
struct FinalGeometry
{
    double sx = 1;
    double sy = 1;
    QRectF sourceRect; // in the picture's pixels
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
    const QRectF &sel = source.selection;
    g.sourceRect =
        QRectF(sel.left() * g.sx, sel.top() * g.sy, sel.width() * g.sx, sel.height() * g.sy)
            .intersected(QRectF(0, 0, image.width(), image.height()));
    g.out = QSize(roundHalfAwayFromZero(g.sourceRect.width()),
                  roundHalfAwayFromZero(g.sourceRect.height()));
    if (g.out.width() <= 0 || g.out.height() <= 0)
        throw FinalImageError("the region holds no pixels of the picture");
    // Opaque desktop pictures stay RGB32 so the encoder writes them as RGB.
    g.format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return g;
}

AnnotationList mappedAnnotations(const FinalImageSource &source, const FinalGeometry &g)
{
    const double left = source.selection.left();
    const double top = source.selection.top();
    const double sx = g.sx, sy = g.sy;
    const PointMap toOutput = [left, top, sx, sy](const QPointF &p) {
        return QPointF((p.x() - left) * sx, (p.y() - top) * sy);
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
    const QRectF &from = g.sourceRect;
    // Opaque pixels at full scale: drawing them would give exactly the picture's own pixels.
    const bool copyRows = image.format() == QImage::Format_RGB32 &&
        g.format == QImage::Format_RGB32 && from.left() == std::floor(from.left()) &&
        from.top() == std::floor(from.top()) && from.width() == g.out.width() &&
        from.height() == g.out.height();
    if (copyRows) {
        const auto left = qsizetype(from.left()) * 4;
        const qsizetype bytes = qsizetype(g.out.width()) * 4;
        for (int y = 0; y < band.height(); ++y)
            std::memcpy(band.scanLine(y),
                        image.constScanLine(int(from.top()) + firstRow + y) + left, bytes);
    } else {
        band.fill(Qt::black);
    }
    QPainter painter(&band);
    painter.translate(0, -firstRow);
    if (!copyRows) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, g.out.width(), g.out.height()), image, from);
    }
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
    return FinalImageSource { *screen.image(), *screen.selection(), screen.screenSize(),
                              screen.annotationSession().annotations() };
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
