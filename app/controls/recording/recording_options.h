#pragma once

#include <QList>
#include <QString>

namespace pictarra::app {

// The values the quick overlay and the record set-up bar offer, in menu order.
const QList<int> &outputHeightOptions(); // 0, 1080, 1440, 2160, 4320
const QList<int> &fpsOptions(); // 24, 30, 60, 120

// "30 fps"
QString fpsLabel(int fps);

} // namespace pictarra::app
