#pragma once

#include <QAbstractButton>
#include <functional>

namespace pictarra::app {

class Ripple;

// One colour of the colour panel: a 26-px disc of the colour. The current colour's swatch has a
// 2.5-px ring in the text colour (white in the dark theme); the others a 1-px ring in the outline
// colour. Hover strengthens the ring of an unselected swatch.
class ColorSwatch : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 26;

    ColorSwatch(QRgb color, std::function<void()> onPressed, QWidget *parent = nullptr);

    QRgb color() const { return m_color; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The ring's width: 2.5 selected, 1 otherwise.
    qreal ringWidth() const;

    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRgb m_color;
    bool m_selected = false;
    std::function<void()> m_onPressed;
};

// "Custom…": a 16-px hue wheel and the label, a text button that opens the colour picker. The
// wheel is ringed (2 px) when the current colour is none of the swatches.
class CustomColorButton : public QAbstractButton
{
    Q_OBJECT
public:
    CustomColorButton(std::function<void()> onPressed, QWidget *parent = nullptr);

    bool isRinged() const { return m_ringed; }
    void setRinged(bool ringed);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The hue wheel alone, centred in `box` (for galleries and tests).
    static void paintHueWheel(QPainter &painter, const QRectF &box, qreal diameter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_ringed = false;
    std::function<void()> m_onPressed;
    Ripple *m_ripple;
};

} // namespace pictarra::app
