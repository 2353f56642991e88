#pragma once

// The command line of pictarra-record.

#include "engine/encodable_value.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pictarra::recorder::tool {

struct RecordOptions
{
    bool help = false;
    bool listAudioDevices = false;
    bool stats = false;
    // x, y, width, height in screen pixels; none records the monitor under the pointer.
    std::optional<std::vector<int>> area;
    std::optional<double> seconds; // none: until SIGINT, SIGTERM or SIGHUP
    int fps = 30;
    std::string codec = "auto";
    int outputHeight = 0;
    std::string rateControl = "vbr";
    int bitrateKbps = 0;
    int quality = 70;
    int keyframeSeconds = 2;
    bool cursor = true;
    bool systemAudio = true;
    bool microphone = false;
    std::string systemAudioDevice;
    std::string microphoneDevice;
    std::string output;
    bool overwrite = false;
};

inline constexpr double maxSeconds = 1'000'000;

// The options, or the reason the command line is wrong.
std::variant<RecordOptions, std::string> ParseRecordOptions(const std::vector<std::string> &args);

// The "start" arguments the options stand for.
engine::EncodableMap ToStartArguments(const RecordOptions &options);

extern const char *const usage;

} // namespace pictarra::recorder::tool
