#pragma once

#include <QRgb>

namespace pictarra::e2e {

// How strongly `colour` covers `under` in `seen` (0: not at all, 1: fully), by the channel that
// differs most between the two.
double coverage(QRgb seen, QRgb colour, QRgb under);

// Whether every channel of `a` is within `tolerance` levels of `b`'s (video coding shifts them).
bool nearly(QRgb a, QRgb b, int tolerance);

} // namespace pictarra::e2e
