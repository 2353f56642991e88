/*
 * Converts colours between RGB and HSV, formats them as hex, and turns pointer positions into new
 * HSV values. The pick functions take a colour by value and return it with only the picked parts
 * changed, so the hue survives a pick of black or grey, which a trip through RGB would lose.
 */
#include "app/controls/color_picker/color_picker_model.h"

#include <algorithm>
#include <cmath>

namespace pictarra::app {

namespace {

// Remainder with the sign of the divisor, so that negative hue angles wrap into [0, m).
double positiveModulo(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

int channel(double unit)
{
    return std::clamp(int(std::lround(unit * 255)), 0, 255);
}

} // namespace

HsvColor HsvColor::fromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const double r = rgb.red() / 255.0;
    const double g = rgb.green() / 255.0;
    const double b = rgb.blue() / 255.0;
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double delta = max - min;

    double hue = 0;
    if (delta > 0) {
        // Between magenta and red the quotient is negative: (255, 0, 128) gives about -0.502,
        // which wraps to 5.498 and so to hue 330.
        if (max == r)
            hue = 60 * positiveModulo((g - b) / delta, 6);
        else if (max == g)
            hue = 60 * ((b - r) / delta + 2);
        else
            hue = 60 * ((r - g) / delta + 4);
    }
    // Black has max 0, so its saturation is set to 0 rather than divided.
    return { rgb.alpha() / 255.0, hue, max == 0 ? 0 : delta / max, max };
}

QColor HsvColor::toColor() const
{
    const double chroma = saturation * value;
    // Hue 210, saturation 0.5 and value 0.8 give chroma 0.4, secondary 0.2 and match 0.4, hence
    // (0.4, 0.6, 0.8) or (102, 153, 204).
    const double secondary = chroma * (1 - std::abs(positiveModulo(hue / 60, 2) - 1));
    const double match = value - chroma;
    double r, g, b;
    if (hue < 60) {
        r = chroma, g = secondary, b = 0;
    } else if (hue < 120) {
        r = secondary, g = chroma, b = 0;
    } else if (hue < 180) {
        r = 0, g = chroma, b = secondary;
    } else if (hue < 240) {
        r = 0, g = secondary, b = chroma;
    } else if (hue < 300) {
        r = secondary, g = 0, b = chroma;
    } else {
        // Hue 360 lands here with secondary 0 and gives the same red as hue 0.
        r = chroma, g = 0, b = secondary;
    }
    return QColor(channel(r + match), channel(g + match), channel(b + match), channel(alpha));
}

QString hexCode(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

HsvColor pickSaturationValue(HsvColor color, QPointF position, QSizeF size)
{
    if (size.width() > 0)
        color.saturation = std::clamp(position.x() / size.width(), 0.0, 1.0);
    if (size.height() > 0)
        color.value = 1 - std::clamp(position.y() / size.height(), 0.0, 1.0);
    return color;
}

HsvColor pickHue(HsvColor color, double x, double width)
{
    // The right end stays 360 and does not wrap to 0, so the knob stays there. An empty width
    // keeps the old hue.
    if (width > 0)
        color.hue = std::clamp(x / width, 0.0, 1.0) * 360;
    return color;
}

} // namespace pictarra::app
