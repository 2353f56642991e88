#pragma once

// Reading the arguments of the "pictarra/recorder" calls: every key has a kind and a default,
// and a value of another kind reads as that default.

#include "engine/encodable_value.h"
#include "host/recorder/recording_request.h"
#include "host/recorder/screen_rect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pictarra::recorder {

// How the host window maps its logical client coordinates onto the screen: the scale (device
// pixels per logical pixel) and the client origin in screen pixels.
struct WindowMetrics
{
    double scale = 1.0;
    int32_t originX = 0;
    int32_t originY = 0;
};

// Logical client coordinates to a screen rectangle: each of the four values is scaled and
// rounded half up by discarding the fraction of (s * v + 0.5), then placed at the origin.
ScreenRect ToScreenRect(const WindowMetrics &metrics, double left, double top, double width,
                        double height);

// A 32-bit int, 64-bit int or double, the fraction discarded towards zero; otherwise none.
std::optional<int64_t> ReadNumber(const engine::EncodableMap &map, const char *key);
int32_t ReadInt32(const engine::EncodableMap &map, const char *key, int32_t fallback);
double ReadDouble(const engine::EncodableMap &map, const char *key, double fallback);
bool ReadBool(const engine::EncodableMap &map, const char *key, bool fallback);
// The empty text for an absent key or a value that is not a string.
std::string ReadString(const engine::EncodableMap &map, const char *key);

RecordingRequest DecodeRecordingRequest(const engine::EncodableMap &arguments,
                                        const WindowMetrics &metrics);

// The overlay of "setOverlay": the bytes when they hold exactly width x height RGBA pixels,
// otherwise an empty image of size 0 x 0.
struct OverlayImage
{
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
};
OverlayImage DecodeOverlay(const engine::EncodableMap &arguments);

// The hit rectangles of "setClickThrough", four numbers each; a trailing partial group is
// ignored, and an element that is neither a double nor a 32-bit int counts as 0.
std::vector<ScreenRect> DecodeHitRects(const engine::EncodableMap &arguments,
                                       const WindowMetrics &metrics);

} // namespace pictarra::recorder
