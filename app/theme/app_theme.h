#pragma once

#include "app/models/app_settings.h"
#include "app/theme/vesper_theme.h"
#include "plugins/window_manager/window_manager.h"

namespace pictarra::app {

// The brightness a theme mode stands for; `system` follows the desktop's brightness.
Brightness brightnessFor(ThemeMode mode, Brightness platformBrightness);

// Puts the theme of `mode` in force for the whole application at once: every window, dialog,
// pop-up and menu, also those that exist already.
void applyAppTheme(ThemeMode mode, Brightness platformBrightness);

} // namespace pictarra::app
