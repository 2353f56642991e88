/*
 * Turns the build's macro into a bool; any nonzero value counts as true.
 */
#include "app/recording_available.h"

namespace pictarra::app {

constinit const bool recordingAvailable = PICTARRA_RECORDING_AVAILABLE != 0;

} // namespace pictarra::app
