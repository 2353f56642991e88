/*
 * Splits a count of seconds by integer division and remainder, so 247 becomes 4 and 7, and 3729
 * becomes 1, 2 and 9.
 */
#include "app/controls/recording/recording_time.h"

namespace pictarra::app {

QString recordingTimeText(qint64 s)
{
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (s < 3600)
        return two(s / 60) + QLatin1Char(':') + two(s % 60);
    return QString::number(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) + QLatin1Char(':')
        + two(s % 60);
}

} // namespace pictarra::app
