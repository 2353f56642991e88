#pragma once

#include "host/recorder/screen_rect.h"

#include <cstdint>
#include <string>

namespace pictarra::recorder {

enum class VideoCodec { Auto = 0, H264 = 1, Hevc = 2 };
enum class RateControl { Cbr = 0, Vbr = 1, Quality = 2 };

// The decoded arguments of "start"; the initial values are the defaults for absent keys. Texts
// stay UTF-8: paths and PulseAudio names are byte strings on this platform.
struct RecordingRequest
{
    ScreenRect area;
    bool monitorAtCursor = false;
    int32_t outputHeight = 0;
    int32_t fps = 30;
    VideoCodec codec = VideoCodec::Auto;
    RateControl rateControl = RateControl::Vbr;
    int32_t bitrateKbps = 0;
    int32_t quality = 70;
    int32_t keyframeSeconds = 2;
    bool cursor = true;
    bool systemAudio = true;
    bool microphone = false;
    std::string systemAudioDevice;
    std::string microphoneDevice;
    std::string path;
    // An existing file at `path` is replaced once the recording is finished; otherwise such a
    // path is refused.
    bool overwrite = false;
};

// What a successful start reports back: the video size and "H.264" or "H.265".
struct StartInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::string codecName;
};

} // namespace pictarra::recorder
