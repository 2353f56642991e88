#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRegion>

class QPainter;
class QPainterPath;
class QWidget;

namespace pictarra::app {

// A widget that can tell the widgets inside it what is drawn behind them: the animated
// background, a frozen screenshot, a glass panel. Glass surfaces find the nearest one among
// their ancestors and blur what it shows.
class BackdropSource
{
public:
    // The picture behind the source's descendants. `image` pixel (0, 0) lies at `origin` in the
    // source widget's coordinates, and `scale` image pixels span one logical pixel.
    struct Picture
    {
        QImage image;
        QPointF origin;
        qreal scale = 1;
        // Changes whenever the picture does; equal versions mean an unchanged picture.
        quint64 version = 0;
    };

    virtual ~BackdropSource() = default;
    virtual QWidget *backdropWidget() = 0;
    virtual Picture backdropPicture() = 0;
    // Draws what lies between the picture and the glass (a screen's dimming) over a copy of the
    // picture's part under the glass, in the source widget's logical coordinates, so that the
    // source need not keep a whole copy of the picture with it drawn in. Its changes count as
    // changes of the picture's version.
    virtual void paintOverBackdrop(QPainter &) const { }
};

// A glass surface whose blurred backdrop hides part of what lies under it entirely: the
// background behind it need not draw that part.
class OpaqueGlass
{
public:
    virtual ~OpaqueGlass() = default;
    // That part, in the surface's own coordinates; empty while it shows no backdrop, or while
    // it is see-through as a whole (hidden, or faded by an effect on it or above it).
    virtual QRegion opaqueRegion() const = 0;
};

// Whether `widget` is drawn at full opacity: visible, and no enabled graphics effect (a fade) on
// it or any ancestor.
bool drawnAtFullOpacity(const QWidget *widget);

// The nearest ancestor of `widget` (not `widget` itself) that is a backdrop source; null when
// there is none.
BackdropSource *findBackdrop(const QWidget *widget);

// The blurred backdrop behind one widget: the source's picture under the widget, passed through
// the saturation matrix and a Gaussian blur of `sigma` logical pixels, with the surface's own
// fill laid over it. Works on a reduced copy (a wide Gaussian keeps no detail a reduced copy
// would lose) and keeps its result while the source's picture, the widget's place in it and the
// fill stay the same.
class BackdropBlur
{
public:
    explicit BackdropBlur(qreal sigma, qreal saturation = 1.0);

    // Fills `shape` (widget coordinates) with the blurred backdrop behind `widget` under `fill`.
    // False, and nothing painted, when the widget has no backdrop source.
    bool paint(QPainter &painter, const QWidget *widget, const QPainterPath &shape,
               const QColor &fill = Qt::transparent);

    // What the last paint showed (blurred backdrop and fill), in the widget's coordinates: the
    // backdrop of glass inside the widget. Empty before the first paint.
    const BackdropSource::Picture &lastPicture() const { return m_blurred; }
    // Whether the last paint showed the backdrop (it covered its shape entirely).
    bool shown() const { return m_shown; }

    qreal sigma() const { return m_sigma; }

private:
    bool refresh(const QWidget *widget, const QColor &fill);

    qreal m_sigma;
    qreal m_saturation;
    // What the cached result was made from.
    const BackdropSource *m_source = nullptr;
    quint64 m_sourceVersion = 0;
    QRect m_crop;
    QPointF m_widgetOrigin;
    qreal m_sourceScale = 0;
    QRgb m_fill = 0;
    BackdropSource::Picture m_blurred;
    bool m_shown = false;
};

} // namespace pictarra::app
