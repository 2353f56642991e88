#pragma once

#include <string>
#include <vector>

namespace pictarra::recorder {

// One audio endpoint offered for recording. The id is the PulseAudio name: a sink's for the
// computer's sound, a source's for a microphone.
struct AudioEndpointEntry
{
    std::string id;
    std::string name; // the description; empty when the server gives none
    bool output = false; // a sink (sound output)
    bool isDefault = false;
};

// The sinks, then the sources that are not a sink's monitor, each in the server's order and
// without unplugged ones. Never fails: without a server the list is empty.
std::vector<AudioEndpointEntry> ListAudioDevices();

} // namespace pictarra::recorder
