/*
 * Turns the loosely typed argument maps of the recorder's calls into plain values. The readers
 * look a key up through Find and answer with a fallback when it is absent or holds another kind of
 * value, so decoding never fails outright. The Decode functions are built on these readers, and
 * every rectangle among their results goes through ToScreenRect. Numbers are clamped before they
 * are narrowed, so an extreme argument ends at a limit instead of wrapping.
 */
#include "host/recorder/channel_arguments.h"

#include <cmath>
#include <limits>

namespace pictarra::recorder {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// The pointer leads into the map itself, so it is good only while the map lives and is not
// changed. Null means that the key is absent.
const EncodableValue *Find(const EncodableMap &map, const char *key)
{
    const auto it = map.find(EncodableValue(key));
    return it == map.end() ? nullptr : &it->second;
}

// The fraction discarded towards zero; values beyond 32 bits are held at the nearest end rather
// than wrapped, and NaN counts as 0.
int32_t TruncateToInt32(double value)
{
    // This has to come before the clamp: std::clamp hands NaN back unchanged, and casting NaN to
    // an integer is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // Both limits are exact as doubles, so after the clamp the cast is always in range; casting a
    // double outside the range is undefined.
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(std::clamp(value, lo, hi)));
}

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// The right and bottom edges come from the rounded left and top plus the rounded size, so a given
// width yields the same number of pixels wherever the rectangle lies. With scale 1.5, originX 100,
// left 10 and width 33, l is trunc(15.5) + 100 = 115 and r is 115 + trunc(50.0) = 165.
ScreenRect ToScreenRect(const WindowMetrics &metrics, double left, double top, double width,
                        double height)
{
    const double s = metrics.scale;
    // The sums are made in 64 bits, since a clamped coordinate plus the origin can exceed 32 bits;
    // only the finished edges are brought back into range.
    const int64_t l = int64_t(TruncateToInt32(s * left + 0.5)) + metrics.originX;
    const int64_t t = int64_t(TruncateToInt32(s * top + 0.5)) + metrics.originY;
    const int64_t r = l + TruncateToInt32(s * width + 0.5);
    const int64_t b = t + TruncateToInt32(s * height + 0.5);
    return ScreenRect { ClampToInt32(l), ClampToInt32(t), ClampToInt32(r), ClampToInt32(b) };
}

std::optional<int64_t> ReadNumber(const EncodableMap &map, const char *key)
{
    const EncodableValue *value = Find(map, key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto integer = value->asInteger()) {
        return integer;
    }
    if (const auto *real = value->getIf<double>()) {
        // NaN gives 0 and not nullopt, so ReadInt32 returns 0 for it rather than its fallback.
        if (std::isnan(*real)) {
            return 0;
        }
        constexpr double lo = double(std::numeric_limits<int64_t>::min());
        // Converting the largest int64_t to double would round up to 2^63, which no longer fits
        // the cast. The lower limit, -2^63, is exact.
        constexpr double hi = 9223372036854774784.0; // the largest double below 2^63
        return static_cast<int64_t>(std::trunc(std::clamp(*real, lo, hi)));
    }
    return std::nullopt;
}

// A number that is present but too large is held at the limit and does not select the fallback:
// 2.9 reads as 2, and 5e9 as 2147483647.
int32_t ReadInt32(const EncodableMap &map, const char *key, int32_t fallback)
{
    const auto number = ReadNumber(map, key);
    return number ? ClampToInt32(*number) : fallback;
}

// A NaN or an infinity is passed on as it is; for coordinates, ToScreenRect turns NaN into 0 and
// holds infinities at the 32-bit limits.
double ReadDouble(const EncodableMap &map, const char *key, double fallback)
{
    const EncodableValue *value = Find(map, key);
    if (!value) {
        return fallback;
    }
    if (const auto integer = value->asInteger()) {
        return double(*integer);
    }
    if (const auto *real = value->getIf<double>()) {
        return *real;
    }
    return fallback;
}

bool ReadBool(const EncodableMap &map, const char *key, bool fallback)
{
    const EncodableValue *value = Find(map, key);
    const bool *flag = value ? value->getIf<bool>() : nullptr;
    return flag ? *flag : fallback;
}

std::string ReadString(const EncodableMap &map, const char *key)
{
    const EncodableValue *value = Find(map, key);
    const std::string *text = value ? value->getIf<std::string>() : nullptr;
    return text ? *text : std::string();
}

// Most fields pass their own current value as the fallback, so the defaults are those
// RecordingRequest is constructed with and are not repeated here. The area falls back to zeros,
// which gives an empty rectangle at the client origin.
RecordingRequest DecodeRecordingRequest(const EncodableMap &arguments, const WindowMetrics &metrics)
{
    RecordingRequest request;
    const double height = ReadDouble(arguments, "height", 0);
    const double width = ReadDouble(arguments, "width", 0);
    const double top = ReadDouble(arguments, "top", 0);
    const double left = ReadDouble(arguments, "left", 0);
    request.area = ToScreenRect(metrics, left, top, width, height);
    request.monitorAtCursor = ReadBool(arguments, "monitorAtCursor", request.monitorAtCursor);
    request.fps = ReadInt32(arguments, "fps", request.fps);
    request.outputHeight = ReadInt32(arguments, "outputHeight", request.outputHeight);

    // The names are matched exactly, including case. An absent or unknown name selects Auto here,
    // and Vbr for the rate control below.
    const std::string codec = ReadString(arguments, "codec");
    request.codec = codec == "h264" ? VideoCodec::H264
        : codec == "hevc"           ? VideoCodec::Hevc
                                    : VideoCodec::Auto;
    const std::string rateControl = ReadString(arguments, "rateControl");
    request.rateControl = rateControl == "cbr" ? RateControl::Cbr
        : rateControl == "quality"             ? RateControl::Quality
                                               : RateControl::Vbr;

    request.bitrateKbps = ReadInt32(arguments, "bitrateKbps", request.bitrateKbps);
    request.quality = ReadInt32(arguments, "quality", request.quality);
    request.keyframeSeconds = ReadInt32(arguments, "keyframeSeconds", request.keyframeSeconds);
    request.cursor = ReadBool(arguments, "cursor", request.cursor);
    request.systemAudio = ReadBool(arguments, "systemAudio", request.systemAudio);
    request.microphone = ReadBool(arguments, "microphone", request.microphone);
    request.systemAudioDevice = ReadString(arguments, "systemAudioDevice");
    request.microphoneDevice = ReadString(arguments, "microphoneDevice");
    request.path = ReadString(arguments, "path");
    request.overwrite = ReadBool(arguments, "overwrite", request.overwrite);
    return request;
}

// The pixels are copied into the result, so it does not depend on the argument map afterwards. A 2
// x 3 image needs exactly 24 bytes; one byte more or less gives the empty image.
OverlayImage DecodeOverlay(const EncodableMap &arguments)
{
    const EncodableValue *rgba = Find(arguments, "rgba");
    const auto *bytes = rgba ? rgba->getIf<engine::ByteList>() : nullptr;
    const int32_t width = ReadInt32(arguments, "width", 0);
    const int32_t height = ReadInt32(arguments, "height", 0);
    // Negative sizes multiply to a positive count; only a real image may pass.
    if (bytes && width > 0 && height > 0 &&
        int64_t(bytes->size()) == int64_t(height) * int64_t(width) * 4) {
        return OverlayImage { *bytes, width, height };
    }
    return OverlayImage {};
}

std::vector<ScreenRect> DecodeHitRects(const EncodableMap &arguments, const WindowMetrics &metrics)
{
    std::vector<ScreenRect> rects;
    const EncodableValue *value = Find(arguments, "rects");
    const auto *list = value ? value->getIf<engine::EncodableList>() : nullptr;
    if (!list) {
        return rects;
    }
    const auto element = [list](size_t i) -> double {
        const EncodableValue &v = (*list)[i];
        if (const auto *real = v.getIf<double>()) {
            return *real;
        }
        if (const auto *small = v.getIf<int32_t>()) {
            return *small;
        }
        return 0;
    };
    // Adding to i, rather than subtracting from the size, keeps a list of fewer than four elements
    // from wrapping the unsigned count. With 10 elements the groups at 0 and 4 are read, and the
    // loop ends at 8 because 11 is not below 10.
    for (size_t i = 0; i + 3 < list->size(); i += 4) {
        rects.push_back(
            ToScreenRect(metrics, element(i), element(i + 1), element(i + 2), element(i + 3)));
    }
    return rects;
}

} // namespace pictarra::recorder
