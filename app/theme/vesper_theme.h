#pragma once

#include "app/theme/vesper_palette.h"

#include <QFont>
#include <QPalette>

class QApplication;
class QWidget;

namespace pictarra::app {

// Everything the widgets of one theme are drawn with: the named colours, the Qt palette built
// from them and the default font. The look of Qt's own widgets (buttons, radios, sliders,
// dividers, progress bars, tooltips) comes from VesperStyle, which reads the named colours of
// each widget's theme at paint time.
struct AppTheme
{
    Brightness brightness;
    VesperPalette colors;
    QPalette palette;
    QFont font; // "Urbanist", body size
};

AppTheme buildAppTheme(Brightness brightness);

// Puts the theme into force for the whole application: the bundled fonts and VesperStyle the
// first time, then the palette, the default and tooltip fonts and the brightness every control
// reads. Every open window repaints in the new theme at once.
void applyAppTheme(QApplication &app, Brightness brightness);

// Draws `window` (and everything in it) in `brightness` whatever the application's theme is; for
// previews and side-by-side galleries.
void setWindowTheme(QWidget *window, Brightness brightness);

QFont bodyFont(); // "Urbanist" 14, the default font
QFont dialogTitleFont(); // "Outfit" 18, weight 700

} // namespace pictarra::app
