#include "app/theme/app_theme.h"

#include <QApplication>

namespace pictarra::app {

namespace {

QPalette makePalette(QColor window, QColor surface, QColor text, QColor muted, QColor accent)
{
    QPalette palette;
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, surface);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Button, surface);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::PlaceholderText, muted);
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    palette.setColor(QPalette::Disabled, QPalette::Text, muted);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    return palette;
}

} // namespace

QPalette lightPalette()
{
    return makePalette(QColor(0xF4, 0xF5, 0xF8), Qt::white, QColor(0x16, 0x18, 0x1D),
                       QColor(0x6B, 0x70, 0x7A), QColor(0x5B, 0x5B, 0xF0));
}

QPalette darkPalette()
{
    return makePalette(QColor(0x12, 0x13, 0x17), QColor(0x1E, 0x20, 0x26), QColor(0xEE, 0xEF, 0xF3),
                       QColor(0x8E, 0x93, 0x9E), QColor(0x7C, 0x7C, 0xFF));
}

QPalette paletteFor(ThemeMode mode, plugins::Brightness platformBrightness)
{
    const bool dark = mode == ThemeMode::dark ||
        (mode == ThemeMode::system && platformBrightness == plugins::Brightness::dark);
    return dark ? darkPalette() : lightPalette();
}

void applyAppTheme(ThemeMode mode, plugins::Brightness platformBrightness)
{
    // The application's palette, not a widget's: separate windows do not inherit from the
    // widget that opened them.
    QApplication::setPalette(paletteFor(mode, platformBrightness));
}

} // namespace pictarra::app
