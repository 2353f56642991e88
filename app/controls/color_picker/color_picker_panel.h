#pragma once

#include "app/controls/color_picker/color_picker_model.h"

#include <QWidget>

class QPushButton;

namespace pictarra::app {

class ColorPreviewDisc;
class HueStrip;
class SaturationValueSquare;

// The colour picker's content, 280 px wide including its 16-px padding: the title, the
// saturation/value square, the hue strip, and a row with the preview disc, the hex code,
// "Cancel" and "Use". Holds one HSV colour, started from the colour it is given.
class ColorPickerPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ColorPickerPanel(const QColor &initial, QWidget *parent = nullptr);

    const HsvColor &hsv() const { return m_hsv; }
    QColor color() const { return m_hsv.toColor(); }
    QString hexText() const;

    // The pointer rules, position in the square's or the strip's coordinates.
    void pickSaturationValue(QPointF position, QSizeF size);
    void pickHue(double x);

    SaturationValueSquare *square() const { return m_square; }
    HueStrip *hueStrip() const { return m_strip; }
    ColorPreviewDisc *preview() const { return m_preview; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *useButton() const { return m_use; }

signals:
    void used(const QColor &color);
    void cancelled();

private:
    void refresh();

    HsvColor m_hsv;
    SaturationValueSquare *m_square;
    HueStrip *m_strip;
    ColorPreviewDisc *m_preview;
    QWidget *m_hex;
    QPushButton *m_cancel;
    QPushButton *m_use;
};

} // namespace pictarra::app
