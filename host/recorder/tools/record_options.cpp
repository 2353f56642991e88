/*
 * Turns the words of a command line into a RecordOptions, and a RecordOptions into the argument
 * map of a "start" call. Parsing is one pass from left to right: tables keyed by option name point
 * into the result being built, and options with rules of their own follow as separate branches.
 * The first wrong word ends the pass with its reason as a string, so a caller gets either complete
 * options or a message. What depends on the whole line is checked after the pass.
 */
#include "host/recorder/tools/record_options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace pictarra::recorder::tool {

// Ranges and defaults are written out by hand here, so a change to RecordOptions, maxSeconds or
// the tables in ParseRecordOptions needs the same change in this text.
const char *const usage =
    R"(Usage: pictarra-record [options] OUTPUT.mp4
       pictarra-record --list-audio-devices

Records the screen into an MP4 file until the time is up or SIGINT, SIGTERM or SIGHUP arrives,
then finishes the file; SIGUSR1 pauses and resumes. Prints "recording WIDTHxHEIGHT CODEC" once
the recording runs; on failure prints the reason to stderr and exits with 1 (2 for a wrong
command line). A signal that arrives before the recording runs cancels it: nothing is written.
An existing OUTPUT is left alone unless --overwrite is given; the file appears only once the
recording is finished.

Options:
  --area X,Y,W,H           record this area (screen pixels)
  --monitor                record the whole monitor under the pointer (the default)
  --seconds N              stop after N seconds of video, above 0 and up to 1000000 (fractions
                           allowed; default: wait for a signal)
  --fps N                  frames per second, 1 to 120 (default 30)
  --codec auto|h264|hevc   video codec (default auto: H.264, H.265 above 4K)
  --output-height N        scale the video to this height (default: the recorded size)
  --rate-control vbr|cbr|quality
                           bitrate mode (default vbr)
  --bitrate KBPS           target bitrate (default: chosen from size and frame rate)
  --quality N              quality 1 to 100 for --rate-control quality (default 70)
  --keyframe-seconds N     seconds between key frames, 1 to 10 (default 2)
  --no-cursor              leave the mouse pointer out
  --no-system-audio        do not record the computer's sound
  --microphone             record a microphone
  --system-audio-device ID the sink whose sound is recorded (default: the default sink)
  --microphone-device ID   the microphone (default: the default source)
  --overwrite              replace an existing OUTPUT once the recording is finished
  --stats                  after stopping, print "frames written N dropped N audio frames N"
  --list-audio-devices     print the audio devices, one per line:
                           output|input, default|-, id, name (separated by tabs)
  --help                   show this text
)";

namespace {

// from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail, as do an empty text
// and a number too big for int. For "30x" it stores 30 and stops at the x; only the comparison
// with the end turns that into a failure, so value may be changed even when the result is false.
bool ParseInt(const std::string &text, int &value)
{
    const char *end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

// The whole number in [lowest, highest], or the reason it is not one.
std::optional<std::string> ParseBounded(const std::string &option,
                                        const std::optional<std::string> &text, int lowest,
                                        int highest, int &value)
{
    // Parsed into a local first, so that the caller's value changes only once the number has
    // passed both checks: "--fps 500" is refused with fps still at 30.
    int parsed = 0;
    if (!text || !ParseInt(*text, parsed)) {
        return option + " needs a whole number";
    }
    if (parsed < lowest || parsed > highest) {
        return option + " must be from " + std::to_string(lowest) + " to " +
            std::to_string(highest);
    }
    value = parsed;
    return std::nullopt;
}

// Splits at the commas, so "10,20,300,200" gives four numbers, while "10,,300,200" fails on its
// empty second part. The caller's area is written only on success.
bool ParseArea(const std::string &text, std::vector<int> &area)
{
    std::vector<int> values;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) {
        int value = 0;
        if (!ParseInt(part, value)) {
            return false;
        }
        values.push_back(value);
    }
    // The count is tested first because the size tests index the third and fourth number. X and Y
    // may be negative, for places left of or above the origin.
    if (values.size() != 4 || values[2] <= 0 || values[3] <= 0) {
        return false;
    }
    area = std::move(values);
    return true;
}

} // namespace

std::variant<RecordOptions, std::string> ParseRecordOptions(const std::vector<std::string> &args)
{
    RecordOptions options;
    // Options that only set a bool to true. The pointers lead into the local options object, so
    // this table must not outlive the call.
    const std::map<std::string, bool *> flags = {
        { "--help", &options.help },
        { "-h", &options.help },
        { "--list-audio-devices", &options.listAudioDevices },
        { "--stats", &options.stats },
        { "--overwrite", &options.overwrite },
    };
    // Options that do something other than set a flag in place. Since --monitor clears the area,
    // the later of --monitor and --area wins: "--area 0,0,640,480 --monitor" records the monitor,
    // the reverse order the area.
    const std::map<std::string, std::function<void()>> switches = {
        { "--monitor", [&] { options.area.reset(); } },
        { "--no-cursor", [&] { options.cursor = false; } },
        { "--no-system-audio", [&] { options.systemAudio = false; } },
        { "--microphone", [&] { options.microphone = true; } },
    };
    // Where a whole number is stored and the range it must lie in, both ends included.
    struct Bounded
    {
        int *value;
        int lowest;
        int highest;
    };
    // The full int range switches the range check off: --output-height and --bitrate take whatever
    // fits an int, and zero or negative numbers go on to the start arguments as typed.
    constexpr int kLowest = std::numeric_limits<int>::min();
    constexpr int kHighest = std::numeric_limits<int>::max();
    const std::map<std::string, Bounded> integers = {
        { "--fps", { &options.fps, 1, 120 } },
        { "--output-height", { &options.outputHeight, kLowest, kHighest } },
        { "--bitrate", { &options.bitrateKbps, kLowest, kHighest } },
        { "--quality", { &options.quality, 1, 100 } },
        { "--keyframe-seconds", { &options.keyframeSeconds, 1, 10 } },
    };
    // Only the id is stored: --microphone-device alone does not turn the microphone on.
    const std::map<std::string, std::string *> texts = {
        { "--system-audio-device", &options.systemAudioDevice },
        { "--microphone-device", &options.microphoneDevice },
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Takes the next word as the option's value and moves i past it, so a branch may call it
        // only once. The word is taken even if it begins with a dash, which lets "--area
        // -1920,0,800,600" work. arg is a reference to the element itself and still names the
        // option afterwards, as the error messages need.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                return std::nullopt;
            }
            return args[++i];
        };
        if (const auto flag = flags.find(arg); flag != flags.end()) {
            *flag->second = true;
        } else if (const auto sw = switches.find(arg); sw != switches.end()) {
            sw->second();
        } else if (const auto number = integers.find(arg); number != integers.end()) {
            const Bounded &bounded = number->second;
            if (auto error =
                    ParseBounded(arg, value(), bounded.lowest, bounded.highest, *bounded.value)) {
                return *error;
            }
        } else if (const auto word = texts.find(arg); word != texts.end()) {
            const auto text = value();
            if (!text) {
                return arg + " needs a value";
            }
            *word->second = *text;
        } else if (arg == "--area") {
            const auto text = value();
            std::vector<int> area;
            if (!text || !ParseArea(*text, area)) {
                return "--area needs X,Y,W,H (whole numbers, W and H above 0)";
            }
            options.area = area;
        } else if (arg == "--seconds") {
            const auto text = value();
            char *end = nullptr;
            // A missing value becomes -1 and leaves end null, so the test below must look at text
            // before it reads *end. "2.5" is read to its end and accepted; "10s" stops at the s
            // and is refused. The isfinite test is what catches "nan", for which both range
            // comparisons are false.
            const double seconds = text ? std::strtod(text->c_str(), &end) : -1;
            if (!text || text->empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
                seconds > maxSeconds) {
                return "--seconds needs a number of seconds above 0 and up to 1000000";
            }
            options.seconds = seconds;
        } else if (arg == "--codec") {
            const auto text = value();
            if (!text || (*text != "auto" && *text != "h264" && *text != "hevc")) {
                return "--codec needs auto, h264 or hevc";
            }
            options.codec = *text;
        } else if (arg == "--rate-control") {
            const auto text = value();
            if (!text || (*text != "vbr" && *text != "cbr" && *text != "quality")) {
                return "--rate-control needs vbr, cbr or quality";
            }
            options.rateControl = *text;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Reached by a word with a leading dash that no branch above knows. A lone "-" is too
            // short for this and is taken as the output name; a file whose name starts with a dash
            // can be given as "./-x.mp4".
            return "unknown option " + arg;
        } else if (options.output.empty()) {
            options.output = arg;
        } else {
            return "only one output file, please";
        }
    }
    // Checked only now because --help or --list-audio-devices, which need no output, may stand
    // anywhere on the line. An error found earlier still wins: "--help --fps 0" reports the frame
    // rate.
    if (!options.help && !options.listAudioDevices && options.output.empty()) {
        return "no output file given";
    }
    return options;
}

// The keys left, top, width and height are present exactly when monitorAtCursor is false; the
// others are always there. The time limit, --stats, --help and --list-audio-devices are not part
// of the map, so the caller has to act on them itself.
engine::EncodableMap ToStartArguments(const RecordOptions &o)
{
    using engine::EncodableValue;
    engine::EncodableMap map;
    map[EncodableValue("monitorAtCursor")] = EncodableValue(!o.area.has_value());
    if (o.area) {
        // Without a window the handler's coordinates are screen pixels, still rounded as
        // trunc(v + 0.5): that lands on v itself only from v >= 0, so a pixel left of or above
        // the origin is sent half a pixel further out.
        const auto exact = [](int v) { return v < 0 ? v - 0.5 : double(v); };
        // For -1920 this sends -1920.5, which the rounding turns into trunc(-1920.0) = -1920; sent
        // as it is, it would become trunc(-1919.5) = -1919. Width and height need no such shift,
        // as ParseArea lets only positive ones through.
        map[EncodableValue("left")] = EncodableValue(exact((*o.area)[0]));
        map[EncodableValue("top")] = EncodableValue(exact((*o.area)[1]));
        map[EncodableValue("width")] = EncodableValue(double((*o.area)[2]));
        map[EncodableValue("height")] = EncodableValue(double((*o.area)[3]));
    }
    map[EncodableValue("path")] = EncodableValue(o.output);
    map[EncodableValue("overwrite")] = EncodableValue(o.overwrite);
    map[EncodableValue("outputHeight")] = EncodableValue(int32_t(o.outputHeight));
    map[EncodableValue("fps")] = EncodableValue(int32_t(o.fps));
    map[EncodableValue("codec")] = EncodableValue(o.codec);
    map[EncodableValue("rateControl")] = EncodableValue(o.rateControl);
    map[EncodableValue("bitrateKbps")] = EncodableValue(int32_t(o.bitrateKbps));
    map[EncodableValue("quality")] = EncodableValue(int32_t(o.quality));
    map[EncodableValue("keyframeSeconds")] = EncodableValue(int32_t(o.keyframeSeconds));
    map[EncodableValue("cursor")] = EncodableValue(o.cursor);
    map[EncodableValue("systemAudio")] = EncodableValue(o.systemAudio);
    map[EncodableValue("systemAudioDevice")] = EncodableValue(o.systemAudioDevice);
    map[EncodableValue("microphone")] = EncodableValue(o.microphone);
    map[EncodableValue("microphoneDevice")] = EncodableValue(o.microphoneDevice);
    return map;
}

} // namespace pictarra::recorder::tool
