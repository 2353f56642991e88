/*
 * Turns the named colours of one brightness into a Qt palette and a default font, then puts them
 * into force. buildAppTheme is the shared step: applyAppTheme installs its palette and font for
 * the whole application, while setWindowTheme takes only the palette, for one window. Both record
 * the brightness before they set the palette, since setting a palette sends change events to
 * widgets.
 */
#include "app/theme/vesper_theme.h"

#include "app/theme/app_fonts.h"
#include "app/theme/theme_brightness.h"
#include "app/theme/vesper_style.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

namespace pictarra::app {

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Active and inactive get equal colours, so a window looks the same when it loses focus. Only the
// disabled group differs: its text and highlight keep their hue at 38 % opacity.
QPalette qtPalette(const VesperPalette &c)
{
    QPalette p;
    const QColor primary = QColor::fromRgba(vesper::gradientStart);
    const QColor onPrimary = c.isLight ? QColor(Qt::white) : QColor::fromRgba(vesper::onGradient);
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? withAlpha(c.text, 0.38) : c.text;
        p.setColor(group, QPalette::Window, c.background);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, c.surface);
        p.setColor(group, QPalette::AlternateBase, c.backgroundAlt);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, c.textMuted);
        p.setColor(group, QPalette::Button, c.surface);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, onPrimary);
        p.setColor(group, QPalette::Highlight, disabled ? withAlpha(primary, 0.38) : primary);
        p.setColor(group, QPalette::HighlightedText, onPrimary);
        p.setColor(group, QPalette::Link, c.accent);
        p.setColor(group, QPalette::LinkVisited, c.accent);
        p.setColor(group, QPalette::ToolTipBase, c.surface);
        p.setColor(group, QPalette::ToolTipText, c.text);
        // Frame shades for whatever Qt still draws itself (scroll bars, line edits, menus).
        p.setColor(group, QPalette::Light, c.isLight ? QColor(Qt::white) : c.backgroundAlt);
        p.setColor(group, QPalette::Midlight, c.backgroundAlt);
        p.setColor(group, QPalette::Mid, c.outline);
        p.setColor(group, QPalette::Dark, c.textMuted);
        p.setColor(group, QPalette::Shadow, c.isLight ? withAlpha(c.text, 0.3) : QColor(Qt::black));
    }
    return p;
}

} // namespace

AppTheme buildAppTheme(Brightness brightness)
{
    const VesperPalette &colors = VesperPalette::forBrightness(brightness);
    return { brightness, colors, qtPalette(colors), bodyFont() };
}

void applyAppTheme(QApplication &app, Brightness brightness)
{
    // Comes before buildAppTheme, which already asks for the body font.
    loadAppFonts();
    // The cast finds a VesperStyle set by an earlier call, so a theme switch keeps it.
    // QApplication takes ownership of the new style.
    if (!qobject_cast<VesperStyle *>(app.style()))
        app.setStyle(new VesperStyle);
    const AppTheme theme = buildAppTheme(brightness);
    // The brightness first: palette change events repaint controls that read it.
    appBrightness().setValue(brightness);
    QApplication::setFont(theme.font);
    QToolTip::setFont(urbanistFont(12));
    // Tooltips keep a palette and font of their own, so the application-wide calls alone would not
    // restyle them.
    QToolTip::setPalette(theme.palette);
    QApplication::setPalette(theme.palette);
    // Widgets that draw only from the named colours get no palette change of their own.
    for (QWidget *window : QApplication::topLevelWidgets())
        window->update();
}

void setWindowTheme(QWidget *window, Brightness brightness)
{
    markThemeBrightness(window, brightness);
    // Qt passes a window's palette on to its children, and roles set here win over a later
    // application palette.
    window->setPalette(buildAppTheme(brightness).palette);
    window->update();
}

QFont bodyFont()
{
    return urbanistFont(14);
}

QFont dialogTitleFont()
{
    return outfitFont(18, 700);
}

} // namespace pictarra::app
