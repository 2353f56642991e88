/*
 * Holds the fixed choice lists, each built on first use and returned by reference to the same
 * object from then on.
 */
#include "app/controls/recording/recording_options.h"

namespace pictarra::app {

const QList<int> &outputHeightOptions()
{
    static const QList<int> values { 0, 1080, 1440, 2160, 4320 };
    return values;
}

const QList<int> &fpsOptions()
{
    static const QList<int> values { 24, 30, 60, 120 };
    return values;
}

QString fpsLabel(int fps)
{
    return QString::number(fps) + QStringLiteral(" fps");
}

} // namespace pictarra::app
