#pragma once

#include "app/models/app_settings.h"
#include "plugins/window_manager/window_manager.h"

#include <QPalette>

namespace pictarra::app {

// The light and the dark theme of the application's widgets.
QPalette lightPalette();
QPalette darkPalette();
// The palette for a theme mode; `system` follows the desktop's brightness.
QPalette paletteFor(ThemeMode mode, plugins::Brightness platformBrightness);
// Puts the theme in force for the whole application at once: every window, dialog, pop-up and
// menu, also those that exist already.
void applyAppTheme(ThemeMode mode, plugins::Brightness platformBrightness);

} // namespace pictarra::app
