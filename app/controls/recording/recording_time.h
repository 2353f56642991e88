#pragma once

#include <QString>

namespace pictarra::app {

// The elapsed time of a recording as its label reads: "04:07" below an hour, "1:02:09" from
// then on (hours unpadded).
QString recordingTimeText(qint64 elapsedSeconds);

} // namespace pictarra::app
