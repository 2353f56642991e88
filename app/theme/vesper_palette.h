#pragma once

#include "plugins/window_manager/window_manager.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPointF>
#include <QRectF>

#include <vector>

class QWidget;

namespace pictarra::app {

using plugins::Brightness;

// Colours shared by both themes.
namespace vesper {
inline constexpr QRgb gradientStart = 0xFF1F97B0; // the accent gradient's first stop; primary
inline constexpr QRgb gradientEnd = 0xFF3FBCC9; // its last stop; secondary
inline constexpr QRgb gradientGlow = 0x991F97B0; // the soft shadow under gradient surfaces
inline constexpr QRgb onGradient = 0xFF001122; // text and icons on the gradient
inline constexpr QRgb red = 0xFFE5484D; // recording, stop
inline constexpr QRgb amber = 0xFFFFB454; // paused; warnings in the dark theme
inline constexpr QRgb warningLight = 0xFFA35F00; // warnings in the light theme
} // namespace vesper

// A font with the colour it is drawn in.
struct TextStyle
{
    QFont font;
    QColor color;

    TextStyle withColor(const QColor &other) const { return { font, other }; }
};

// One soft shadow around a shape: offset, blur radius and spread as CSS and Flutter mean them
// (the Gaussian's sigma is about 0.58 × blur radius).
struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spread = 0;
};

// The named colours of one theme. Every screen reads its colours from here.
struct VesperPalette
{
    bool isLight;
    QColor background;
    QColor backgroundAlt;
    QColor surface;
    QColor text;
    QColor textMuted;
    QColor accent;
    QColor glassFill;
    QColor hairline;
    QColor faintFill;
    QColor outline;
    QColor selectionFill;

    static const VesperPalette &light();
    static const VesperPalette &dark();
    static const VesperPalette &forBrightness(Brightness brightness);
    // The palette in force for `widget`: the theme given to its window (setThemeBrightness),
    // else the application's (applyAppTheme). Null asks for the application's.
    static const VesperPalette &of(const QWidget *widget);

    Brightness brightness() const { return isLight ? Brightness::light : Brightness::dark; }

    // Small-capitals heading: "Outfit" 11, weight 600, letter spacing 1.6, in the accent colour.
    TextStyle eyebrow() const;
    // What the warning texts are drawn in: dark amber on light, amber on dark.
    QColor warning() const
    {
        return QColor::fromRgba(isLight ? vesper::warningLight : vesper::amber);
    }
};

// The accent gradient across `rect`: from alignment (-0.87, -0.5) to (0.87, 0.5).
QLinearGradient accentGradient(const QRectF &rect);

// The accent gradient's soft glow: 14 px down, blur 34, spread -10.
BoxShadow accentGlow();

// One soft shadow of `color` at `opacity` with the given blur radius, no offset.
std::vector<BoxShadow> glow(const QColor &color, qreal opacity, qreal blur);

} // namespace pictarra::app
