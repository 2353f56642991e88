#pragma once

namespace pictarra::app {

// Build-time switch: whether screen recording is offered to the user. Defined in one file only
// (recording_available.cpp), so that switching it rebuilds that file and nothing else.
extern const bool recordingAvailable;

} // namespace pictarra::app
