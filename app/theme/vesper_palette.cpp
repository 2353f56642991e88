/*
 * Builds the two colour sets once each, on first use, and picks between them by a widget's
 * brightness. of() gets that brightness from themeBrightnessOf, and forBrightness turns it into a
 * reference to a static palette, so a kept reference stays valid but does not follow a later
 * change of theme. The remaining functions make the accent gradient, text style and shadows as
 * fresh values.
 */
#include "app/theme/vesper_palette.h"

#include "app/theme/app_fonts.h"
#include "app/theme/theme_brightness.h"

#include <QWidget>

namespace pictarra::app {

namespace {

QColor argb(QRgb value)
{
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores; glassFill
    // and the other translucent colours need it.
    return QColor::fromRgba(value);
}

} // namespace

const VesperPalette &VesperPalette::light()
{
    static const VesperPalette palette {
        .isLight = true,
        .background = argb(0xFFF3F8F9),
        .backgroundAlt = argb(0xFFE6F1F3),
        .surface = argb(0xFFFFFFFF),
        .text = argb(0xFF0D2A31),
        .textMuted = argb(0xFF47606A),
        .accent = argb(0xFF0F7A90),
        .glassFill = argb(0x8CFFFFFF),
        .hairline = argb(0x1F0D2A31),
        .faintFill = argb(0x0A0D2A31),
        .outline = argb(0x330D2A31),
        .selectionFill = argb(0x140D2A31),
    };
    return palette;
}

const VesperPalette &VesperPalette::dark()
{
    static const VesperPalette palette {
        .isLight = false,
        .background = argb(0xFF04141A),
        .backgroundAlt = argb(0xFF071F27),
        .surface = argb(0xFF08161C),
        .text = argb(0xFFE2F2F6),
        .textMuted = argb(0xFF8FB3BC),
        .accent = argb(0xFF3FBCC9),
        .glassFill = argb(0x9E06161C),
        .hairline = argb(0x1AFFFFFF),
        .faintFill = argb(0x0DFFFFFF),
        .outline = argb(0x42FFFFFF),
        .selectionFill = argb(0x21FFFFFF),
    };
    return palette;
}

const VesperPalette &VesperPalette::forBrightness(Brightness brightness)
{
    return brightness == Brightness::light ? light() : dark();
}

const VesperPalette &VesperPalette::of(const QWidget *widget)
{
    return forBrightness(themeBrightnessOf(widget));
}

TextStyle VesperPalette::eyebrow() const
{
    return { outfitFont(11, 600, 1.6), accent };
}

QLinearGradient accentGradient(const QRectF &rect)
{
    // Alignment (x, y) is the point centre + (x × half width, y × half height).
    const QPointF c = rect.center();
    const qreal hw = rect.width() / 2;
    const qreal hh = rect.height() / 2;
    // For a 200 × 100 rectangle at the origin the line runs from (13, 25) to (187, 75); outside it
    // the end colours continue.
    QLinearGradient gradient(c + QPointF(-0.87 * hw, -0.5 * hh), c + QPointF(0.87 * hw, 0.5 * hh));
    gradient.setColorAt(0, argb(vesper::gradientStart));
    gradient.setColorAt(1, argb(vesper::gradientEnd));
    return gradient;
}

BoxShadow accentGlow()
{
    return { argb(vesper::gradientGlow), QPointF(0, 14), 34, -10 };
}

std::vector<BoxShadow> glow(const QColor &color, qreal opacity, qreal blur)
{
    QColor shadow = color;
    // Replaces the alpha that color came with rather than multiplying it.
    shadow.setAlphaF(float(opacity));
    return { BoxShadow { shadow, QPointF(0, 0), blur, 0 } };
}

} // namespace pictarra::app
