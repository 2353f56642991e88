#include "app/controls/chrome/backdrop.h"

#include "app/theme/image_filters.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace pictarra::app {

namespace {

// Blurs are made at the resolution where the Gaussian is this many pixels wide: sigma 14 at a
// seventh of the logical resolution. A Gaussian that wide passes nothing a grid that coarse
// could not hold, and scaling back up with bilinear filtering leaves no visible steps.
constexpr qreal kWorkingSigma = 2.0;

// Rows of an antialiased fill that Qt still draws on the calling thread: it shares out a fill of
// more than 95 spans among helper threads, and a rounded shape's row has up to three.
constexpr int kFillBandRows = 24;

quint64 nextVersion()
{
    static quint64 counter = 0;
    return ++counter;
}

} // namespace

BackdropSource *findBackdrop(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *source = dynamic_cast<BackdropSource *>(w))
            return source;
    }
    return nullptr;
}

BackdropBlur::BackdropBlur(qreal sigma, qreal saturation)
    : m_sigma(sigma)
    , m_saturation(saturation)
{ }

bool drawnAtFullOpacity(const QWidget *widget)
{
    if (!widget->isVisible())
        return false;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->graphicsEffect() && w->graphicsEffect()->isEnabled())
            return false;
    }
    return true;
}

bool BackdropBlur::refresh(const QWidget *widget, const QColor &fill)
{
    BackdropSource *source = findBackdrop(widget);
    if (!source)
        return false;
    QWidget *sourceWidget = source->backdropWidget();
    const BackdropSource::Picture picture = source->backdropPicture();
    if (picture.image.isNull() || picture.scale <= 0 || !sourceWidget)
        return false;

    // The widget's area in the source, grown by the blur's reach, in the picture's pixels.
    const QPointF widgetOrigin = widget->mapTo(sourceWidget, QPointF(0, 0));
    const qreal reach = std::ceil(3 * m_sigma);
    const QRectF area = QRectF(widgetOrigin, widget->size()).adjusted(-reach, -reach, reach, reach);
    const QRectF inImage((area.topLeft() - picture.origin) * picture.scale,
                         area.size() * picture.scale);
    const QRect crop = inImage.toAlignedRect().intersected(picture.image.rect());
    if (crop.isEmpty())
        return false;

    if (source == m_source && picture.version == m_sourceVersion && crop == m_crop &&
        widgetOrigin == m_widgetOrigin && picture.scale == m_sourceScale && fill.rgba() == m_fill &&
        !m_blurred.image.isNull()) {
        return true;
    }

    const qreal scale = qMin(picture.scale, kWorkingSigma / m_sigma);
    const QSize reduced(qMax(1, int(std::lround(crop.width() * scale / picture.scale))),
                        qMax(1, int(std::lround(crop.height() * scale / picture.scale))));
    QImage work = picture.image.copy(crop);
    if (work.size() != reduced)
        work = work.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    work.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QPointF cropInSource = picture.origin + QPointF(crop.topLeft()) / picture.scale;
    {
        QPainter p(&work);
        p.scale(reduced.width() * picture.scale / crop.width(),
                reduced.height() * picture.scale / crop.height());
        p.translate(-cropInSource);
        source->paintOverBackdrop(p);
    }
    if (m_saturation != 1.0)
        saturate(work, m_saturation);
    gaussianBlur(work, m_sigma * scale);
    if (fill.alpha() > 0) {
        // A flat fill over a blur is the same at any resolution: lay it on the reduced copy.
        QPainter p(&work);
        p.fillRect(work.rect(), fill);
    }

    // Back into the widget's own coordinates.
    m_blurred = { std::move(work), cropInSource - widgetOrigin,
                  qreal(reduced.width()) * picture.scale / crop.width(), nextVersion() };
    m_source = source;
    m_sourceVersion = picture.version;
    m_crop = crop;
    m_widgetOrigin = widgetOrigin;
    m_sourceScale = picture.scale;
    m_fill = fill.rgba();
    return true;
}

bool BackdropBlur::paint(QPainter &painter, const QWidget *widget, const QPainterPath &shape,
                         const QColor &fill)
{
    m_shown = refresh(widget, fill);
    if (!m_shown)
        return false;
    QBrush brush(m_blurred.image);
    brush.setTransform(QTransform::fromScale(1 / m_blurred.scale, 1 / m_blurred.scale) *
                       QTransform::fromTranslate(m_blurred.origin.x(), m_blurred.origin.y()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    // In bands: waking the helper threads costs more than this fill takes, and it is redrawn
    // with every frame of an animated backdrop.
    const QRect bounds = shape.boundingRect().toAlignedRect();
    for (int top = bounds.top(); top <= bounds.bottom(); top += kFillBandRows) {
        painter.save();
        painter.setClipRect(QRect(bounds.left(), top, bounds.width(), kFillBandRows),
                            Qt::IntersectClip);
        painter.drawPath(shape);
        painter.restore();
    }
    painter.restore();
    return true;
}

} // namespace pictarra::app
