#pragma once

#include <QString>

namespace pictarra::app {

// "pictarra_" + milliseconds since the Unix epoch (UTC) + ".png": the name a saved or uploaded
// picture gets. Two in the same millisecond share it.
QString captureFileName(qint64 msSinceEpoch);
// The same for the current time.
QString captureFileName();

} // namespace pictarra::app
