/*
 * Works out the likeliest reason from the device listing alone, going from the general to the
 * particular: no server, no default device, an unknown name, a device of the wrong direction, and
 * last a device that is listed correctly but did not open.
 */
#include "host/recorder/audio_open_warning.h"

#include <algorithm>

namespace pictarra::recorder {

std::string AudioOpenWarning(bool loopback, const std::string &device,
                             const std::optional<std::vector<AudioEndpointEntry>> &devices)
{
    const std::string what = loopback ? "The computer's sound" : "The microphone";
    const std::string prefix = what + " is not recorded: ";
    const char *kind = loopback ? "output" : "input";
    if (!devices) {
        return prefix + "no sound server answers";
    }
    if (device.empty()) {
        // A default of the other direction does not count: a default microphone is no help to the
        // computer's sound.
        const bool hasDefault = std::any_of(devices->begin(), devices->end(), [&](const auto &d) {
            return d.isDefault && d.output == loopback;
        });
        return prefix +
            (hasDefault ? "the default " + std::string(kind) + " device could not be opened"
                        : "there is no default " + std::string(kind) + " device");
    }
    // Searches both directions, so that a microphone's id given for the computer's sound is
    // reported as an input device instead of as missing.
    const auto found = std::find_if(devices->begin(), devices->end(),
                                    [&](const auto &d) { return d.id == device; });
    if (found == devices->end()) {
        return prefix + "there is no " + kind + " device \"" + device + "\"";
    }
    if (found->output != loopback) {
        return prefix + "\"" + device + "\" is an " + (found->output ? "output" : "input") +
            " device, not an " + kind + " device";
    }
    return prefix + "the " + kind + " device \"" + device + "\" could not be opened";
}

} // namespace pictarra::recorder
