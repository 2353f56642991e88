#pragma once

#include <QString>

namespace pictarra::app {

// What a started recording reports: the video's size and its codec, "H.264" or "H.265".
struct RecordingInfo
{
    int width = 0;
    int height = 0;
    QString codec;

    friend bool operator==(const RecordingInfo &, const RecordingInfo &) = default;
};

} // namespace pictarra::app
