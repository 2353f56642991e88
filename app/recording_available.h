#pragma once

namespace pictarra::app {

// Build-time switch: whether screen recording is offered to the user.
inline constexpr bool recordingAvailable = PICTARRA_RECORDING_AVAILABLE != 0;

} // namespace pictarra::app
