#pragma once

#include <QFont>
#include <QString>

namespace pictarra::app {

// The bundled fonts, registered with Qt once per process; later calls do nothing. Every helper
// below calls it, so it only needs calling early to keep the first paint from waiting for it.
// False when a family could not be loaded (Qt then falls back to a system font).
bool loadAppFonts();

// The family names Qt knows the bundled fonts by, read from the font files themselves. "Outfit"
// also resolves to the Outfit family wherever it is named (its files call it "Outfit Thin").
// The icon family is empty when its file could not be loaded.
QString urbanistFamily();
QString outfitFamily();
QString materialIconFamily();

// Fonts at a size in logical pixels, a CSS weight (100..900) and letter spacing in pixels.
QFont urbanistFont(qreal pixelSize, int weight = 400, qreal letterSpacing = 0);
QFont outfitFont(qreal pixelSize, int weight = 400, qreal letterSpacing = 0);
// The rounded Material icon font; draw materialIcon(name) with it.
QFont materialIconFont(qreal pixelSize);

} // namespace pictarra::app
