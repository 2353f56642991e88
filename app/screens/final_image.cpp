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
#include <memory>

namespace pictarra::app {

namespace {

int roundHalfAwayFromZero(double value)
{
    return int(std::round(value)); // std::round takes halves away from zero
}

QByteArray composeAndEncode(const FinalImageSource &source)
{
    return encodePng(composeFinal(source));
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
    const QImage &image = source.image;
    if (image.isNull())
        throw FinalImageError("there is no picture");
    if (source.screenSize.width() <= 0 || source.screenSize.height() <= 0)
        throw FinalImageError("the editor has no size");
    const QRect pixels = finalPixelRect(source.selection, source.screenSize, image.size());
    if (pixels.isEmpty())
        throw FinalImageError("the region holds no pixels of the picture");

    QImage out;
    if (image.format() == QImage::Format_RGB32) {
        out = image.copy(pixels);
    } else {
        // Opaque desktop pictures stay RGB32 so the encoder writes them as RGB.
        out = QImage(pixels.size(),
                     image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                             : QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter copier(&out);
        copier.drawImage(QPoint(0, 0), image, pixels);
    }

    // Annotations are placed from the picture's first pixel: where the region was cut to the
    // picture, that is not the region's own edge.
    const double sx = image.width() / source.screenSize.width();
    const double sy = image.height() / source.screenSize.height();
    const QPointF origin = pixels.topLeft();
    const PointMap toOutput = [origin, sx, sy](const QPointF &p) {
        return QPointF(p.x() * sx, p.y() * sy) - origin;
    };
    AnnotationList mapped;
    mapped.reserve(source.annotations.size());
    for (const CommittedAnnotation &annotation : source.annotations)
        mapped.push_back(
            std::make_shared<const Annotation>(remapAnnotation(*annotation, toOutput, sx)));
    if (!mapped.empty()) {
        QPainter painter(&out);
        painter.setClipRect(out.rect());
        AnnotationPainter(std::move(mapped)).paint(painter, QSizeF(out.size()));
    }
    return out;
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
            promise->addResult(composeAndEncode(source));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

} // namespace pictarra::app
