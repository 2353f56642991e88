#pragma once

#include "app/controls/chrome/overhang.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace pictarra::app {

// The round handle on the picker's square and strip: a 16-px circle with no fill, a 2.5-px white
// border and a soft black shadow, drawn with its top-left at `topLeft`.
void paintKnob(QPainter &painter, QPointF topLeft);
inline constexpr qreal kKnobSize = 16;

// Picks saturation (across) and value (down) for one hue: the pure hue, white fading in from the
// left, black from the bottom, corners of 12, and the knob at the current pair. Reacts to the
// pointer going down and every drag update.
class SaturationValueSquare : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 248;
    static constexpr int kHeight = 150;

    explicit SaturationValueSquare(std::function<void(QPointF position, QSizeF size)> onPick,
                                   QWidget *parent = nullptr);
    void setColor(double hue, double saturation, double value);
    // Centre of the knob, in the square's coordinates.
    QPointF knobCentre() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    std::function<void(QPointF, QSizeF)> m_onPick;
    double m_hue = 0;
    double m_saturation = 0;
    double m_value = 0;
};

// Picks the hue: a 248 × 18 rainbow with round ends and the knob, which may stick out 8 px at
// either end (the widget is that much wider on each side). Reacts to the pointer going down and
// every drag update; positions are measured from the rainbow's left end.
class HueStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStripWidth = 248;
    static constexpr int kStripHeight = 18;
    static constexpr int kOverhang = 8;

    explicit HueStrip(std::function<void(double x)> onPick, QWidget *parent = nullptr);
    void setHue(double hue);
    // The knob's left edge, measured from the rainbow's left end.
    double knobLeft() const;
    // The rainbow's rectangle in the widget.
    QRectF stripRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    std::function<void(double)> m_onPick;
    double m_hue = 0;
};

// The chosen colour: a 30-px disc ringed 1.5 px in the outline colour, glowing in its own colour
// (strength 0.5, blur 14). The glow lies outside the disc and is painted by the glass beneath.
class ColorPreviewDisc : public QWidget, public Overhanging
{
    Q_OBJECT
public:
    static constexpr int kSize = 30;

    explicit ColorPreviewDisc(QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    void paintOverhang(QPainter &painter) const override;
    qreal overhangReach() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace pictarra::app
