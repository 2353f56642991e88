#pragma once

#include <QImage>
#include <QSize>

namespace pictarra::e2e {

class XDisplay;

// A picture in which no two nearby pixels and no two monitors look alike, so that a frozen copy
// shifted, scaled or taken from the wrong monitor by even one pixel does not match.
QImage patternImage(QSize size);

// Makes the pattern the root window's background (it stays there while the test desktop runs)
// and waits until the server shows it.
void paintRootPattern(XDisplay &display);

} // namespace pictarra::e2e
