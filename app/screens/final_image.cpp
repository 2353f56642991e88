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
    return FinalImageSource { *screen.image(), *screen.selection(), screen.screenSize(),
                              screen.annotationSession().annotations() };
}

QImage composeFinal(const FinalImageSource &source)
{
    const QImage &image = source.image;
    if (image.isNull())
        throw FinalImageError("there is no picture");
    if (source.screenSize.width() <= 0 || source.screenSize.height() <= 0)
        throw FinalImageError("the editor has no size");
    const double sx = image.width() / source.screenSize.width();
    const double sy = image.height() / source.screenSize.height();
    const QRectF &sel = source.selection;
    const QRectF sourceRect =
        QRectF(sel.left() * sx, sel.top() * sy, sel.width() * sx, sel.height() * sy)
            .intersected(QRectF(0, 0, image.width(), image.height()));
    const int outW = roundHalfAwayFromZero(sourceRect.width());
    const int outH = roundHalfAwayFromZero(sourceRect.height());
    if (outW <= 0 || outH <= 0)
        throw FinalImageError("the region holds no pixels of the picture");

    // Opaque desktop pictures stay RGB32 so the encoder writes them as RGB.
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out(outW, outH, format);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, outW, outH), image, sourceRect);

    const double left = sel.left();
    const double top = sel.top();
    const PointMap toOutput = [left, top, sx, sy](const QPointF &p) {
        return QPointF((p.x() - left) * sx, (p.y() - top) * sy);
    };
    AnnotationList mapped;
    mapped.reserve(source.annotations.size());
    for (const CommittedAnnotation &annotation : source.annotations)
        mapped.push_back(
            std::make_shared<const Annotation>(remapAnnotation(*annotation, toOutput, sx)));
    painter.setClipRect(QRect(0, 0, outW, outH));
    AnnotationPainter(std::move(mapped)).paint(painter, QSizeF(outW, outH));
    painter.end();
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
