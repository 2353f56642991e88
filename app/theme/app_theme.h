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

} // namespace pictarra::app
