#pragma once

#include <QString>

namespace pictarra::app {

// Text annotations use the platform's default sans-serif family, not the application's own
// typeface, so a picture reads the same whatever the theme.
QString annotationTextFamily();

// Family of the rounded Material icon font that stamps are drawn in; empty when the font cannot
// be loaded (stamps then draw nothing rather than a wrong glyph).
QString stampFontFamily();

} // namespace pictarra::app
