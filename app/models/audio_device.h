#pragma once

#include <QString>

namespace pictarra::app {

// One audio endpoint the recorder can record from. `id` goes back to the recorder as
// "systemAudioDevice" (an output) or "microphoneDevice" (an input).
struct AudioDevice
{
    QString id;
    QString name;
    bool output = false; // sound output (computer audio), otherwise a microphone
    bool isDefault = false;

    friend bool operator==(const AudioDevice &, const AudioDevice &) = default;
};

} // namespace pictarra::app
