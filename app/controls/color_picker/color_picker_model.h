#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace pictarra::app {

// A colour in the HSV model: hue in degrees (0 to 360), saturation and value from 0 to 1, and
// the alpha it came with.
struct HsvColor
{
    double alpha = 1;
    double hue = 0;
    double saturation = 0;
    double value = 0;

    // The standard RGB-to-HSV conversion; a grey (no saturation) gets hue 0.
    static HsvColor fromColor(const QColor &color);
    // The standard HSV-to-RGB conversion, each channel rounded to the nearest of 256 steps.
    QColor toColor() const;

    bool operator==(const HsvColor &) const = default;
};

// "#" and the red, green and blue as six upper-case hexadecimal digits; alpha is left out.
QString hexCode(const QColor &color);

// The colour picker's two pointer rules. On the square of `size`, x picks the saturation and y
// the value (top 1, bottom 0), both pinned to the square; on the strip `width` wide, x picks the
// hue from 0 at the left end to 360 at the right.
HsvColor pickSaturationValue(HsvColor color, QPointF position, QSizeF size);
HsvColor pickHue(HsvColor color, double x, double width);

} // namespace pictarra::app
