/*
 * Draws the picker's square, strip and preview disc and reports pointer positions. The square and
 * the strip choose nothing themselves: a press or drag goes out through the function given at
 * construction, and the resulting colour comes back through setColor() or setHue(), which store it
 * and ask for a repaint. Those setters do not call the function, so the two directions cannot
 * loop.
 */
#include "app/controls/color_picker/color_picker_controls.h"

#include "app/controls/color_picker/color_picker_model.h"
#include "app/theme/shadow_painter.h"
#include "app/theme/vesper_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictarra::app {

namespace {

constexpr qreal kSquareRadius = 12;
constexpr qreal kKnobBorder = 2.5;

BoxShadow knobShadow()
{
    return { QColor(0, 0, 0, 115), QPointF(0, 0), 4, 0 };
}

// overhangReach() and paintOverhang() both take the glow from here, so the reach reported fits the
// glow painted.
BoxShadow previewGlow(const QColor &color)
{
    return glow(color, 0.5, 14).front();
}

} // namespace

void paintKnob(QPainter &painter, QPointF topLeft)
{
    const QRectF box(topLeft, QSizeF(kKnobSize, kKnobSize));
    paintBoxShadow(painter, box, kKnobSize / 2, knobShadow());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, kKnobBorder));
    // A pen is centred on its path, so the ellipse lies 1.25 px in and the 2.5-px border ends
    // exactly at the box.
    const qreal inset = kKnobBorder / 2;
    painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

SaturationValueSquare::SaturationValueSquare(std::function<void(QPointF, QSizeF)> onPick,
                                             QWidget *parent)
    : QWidget(parent)
    , m_onPick(std::move(onPick))
{
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::CrossCursor);
}

void SaturationValueSquare::setColor(double hue, double saturation, double value)
{
    if (hue == m_hue && saturation == m_saturation && value == m_value)
        return;
    m_hue = hue;
    m_saturation = saturation;
    m_value = value;
    update();
}

// Value grows upwards while y grows downwards: saturation 0.25 and value 0.8 give (62, 30) on the
// 248 × 150 square.
QPointF SaturationValueSquare::knobCentre() const
{
    return { m_saturation * width(), (1 - m_value) * height() };
}

void SaturationValueSquare::paintEvent(QPaintEvent *)
{
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, kSquareRadius, kSquareRadius);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(shape);
    p.fillRect(box, HsvColor { 1, m_hue, 1, 1 }.toColor());
    // White must go on before black, or it would lighten the bottom edge. At the centre with hue
    // 0, red (1, 0, 0) becomes (1, 0.5, 0.5) and then (0.5, 0.25, 0.25), which is saturation 0.5
    // and value 0.5.
    QLinearGradient white(box.topLeft(), box.topRight());
    white.setColorAt(0, QColor(255, 255, 255, 255));
    white.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(box, white);
    QLinearGradient black(box.topLeft(), box.bottomLeft());
    black.setColorAt(0, QColor(0, 0, 0, 0));
    black.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(box, black);
    paintKnob(p, knobCentre() - QPointF(kKnobSize / 2, kKnobSize / 2));
}

void SaturationValueSquare::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (m_onPick)
        m_onPick(event->position(), QSizeF(size()));
}

void SaturationValueSquare::mouseMoveEvent(QMouseEvent *event)
{
    // A move has no button of its own, so the held ones are read. A drag may leave the widget, so
    // the position can lie outside it; the model's pick functions pin it.
    if ((event->buttons() & Qt::LeftButton) && m_onPick)
        m_onPick(event->position(), QSizeF(size()));
}

HueStrip::HueStrip(std::function<void(double)> onPick, QWidget *parent)
    : QWidget(parent)
    , m_onPick(std::move(onPick))
{
    setFixedSize(kStripWidth + 2 * kOverhang, kStripHeight);
    setCursor(Qt::PointingHandCursor);
}

void HueStrip::setHue(double hue)
{
    // A drag on the square also sends the hue here, unchanged; returning early saves a repaint.
    if (hue == m_hue)
        return;
    m_hue = hue;
    update();
}

double HueStrip::knobLeft() const
{
    // The knob's centre marks the hue, so its left edge runs from -8 at hue 0 to 240 at hue 360.
    return m_hue / 360 * kStripWidth - kKnobSize / 2;
}

QRectF HueStrip::stripRect() const
{
    return { qreal(kOverhang), 0, qreal(kStripWidth), qreal(kStripHeight) };
}

void HueStrip::paintEvent(QPaintEvent *)
{
    // Neighbouring stops are 60° apart and differ in one channel, so a straight blend gives the
    // hues between them. Red stands at both ends because 0 and 360 look the same.
    static constexpr QRgb stops[] = { 0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF,
                                      0xFF0000FF, 0xFFFF00FF, 0xFFFF0000 };
    constexpr int last = int(std::size(stops)) - 1;
    const QRectF strip = stripRect();
    QLinearGradient rainbow(strip.topLeft(), strip.topRight());
    for (int i = 0; i <= last; ++i)
        rainbow.setColorAt(qreal(i) / last, QColor::fromRgba(stops[i]));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rainbow);
    p.drawRoundedRect(strip, kStripHeight / 2.0, kStripHeight / 2.0);
    paintKnob(p, QPointF(strip.left() + knobLeft(), 1));
}

void HueStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press left of the rainbow gives a negative x, such as 3 - 8 = -5, which the model pins to
    // hue 0.
    if (m_onPick)
        m_onPick(event->position().x() - kOverhang);
}

void HueStrip::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_onPick)
        m_onPick(event->position().x() - kOverhang);
}

ColorPreviewDisc::ColorPreviewDisc(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSize, kSize);
}

void ColorPreviewDisc::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    // update() repaints only the disc, so the glow outside it needs its own request.
    updateOverhang(this);
}

qreal ColorPreviewDisc::overhangReach() const
{
    return shadowReach(previewGlow(m_color));
}

void ColorPreviewDisc::paintOverhang(QPainter &painter) const
{
    paintBoxShadow(painter, QRectF(rect()), kSize / 2.0, previewGlow(m_color));
}

void ColorPreviewDisc::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QRectF box(rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(box);
    const qreal ring = 1.5;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colors.outline, ring));
    p.drawEllipse(box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
}

} // namespace pictarra::app
