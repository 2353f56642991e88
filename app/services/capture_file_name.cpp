/*
 * Puts a millisecond timestamp into a fixed pattern: 1500 gives pictarra_1500.png.
 */
#include "app/services/capture_file_name.h"

#include <QDateTime>

namespace pictarra::app {

QString captureFileName(qint64 msSinceEpoch)
{
    return QStringLiteral("pictarra_%1.png").arg(msSinceEpoch);
}

QString captureFileName()
{
    return captureFileName(QDateTime::currentMSecsSinceEpoch());
}

} // namespace pictarra::app
