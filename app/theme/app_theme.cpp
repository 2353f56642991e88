#include "app/theme/app_theme.h"

#include <QApplication>

namespace pictarra::app {

Brightness brightnessFor(ThemeMode mode, Brightness platformBrightness)
{
    switch (mode) {
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::system:
        break;
    }
    return platformBrightness;
}

void applyAppTheme(ThemeMode mode, Brightness platformBrightness)
{
    // The application's theme, not a widget's: separate windows do not inherit from the widget
    // that opened them.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        applyAppTheme(*app, brightnessFor(mode, platformBrightness));
}

} // namespace pictarra::app
