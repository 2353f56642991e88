#pragma once

#include "host/recorder/audio_devices.h"

#include <optional>
#include <string>
#include <vector>

namespace pictarra::recorder {

// Why an audio source of a recording did not open, for the user of the command line: the
// computer's sound (`loopback`, `device` a sink) or a microphone (`device` a source), where an
// empty device stands for the default one. `devices` is the server's listing, none when no
// sound server answered.
std::string AudioOpenWarning(bool loopback, const std::string &device,
                             const std::optional<std::vector<AudioEndpointEntry>> &devices);

} // namespace pictarra::recorder
