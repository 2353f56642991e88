/*
 * Builds the texts in which the recorder reports its failures. The shared pieces are a step name
 * with a hexadecimal code from StepFailed and the library's description from Words; the more
 * specific functions join these with a path, a size or a display name.
 */
#include "host/recorder/failure_text.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstdio>

namespace pictarra::recorder {

namespace {

// Going through 32 bits first stops a negative code from being sign-extended where long has 64
// bits: -28 prints as FFFFFFE4 and not with eight more Fs in front. The outer type is what %08lX
// expects.
unsigned long Code32(int64_t code)
{
    return static_cast<unsigned long>(static_cast<uint32_t>(code));
}

// The library's (for system errors: the system's) own words for a failure code.
std::string Words(int64_t code)
{
    char words[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(int(code), words, sizeof words);
    return words;
}

} // namespace

std::string StepFailed(const char *step, int64_t code)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s failed (0x%08lX)", step, Code32(code));
    return text;
}

// The path is appended as a string, outside StepFailed's fixed buffer, so a long path is not cut
// off.
std::string FileStepFailed(const char *step, int64_t code, const std::string &path)
{
    return StepFailed(step, code) + ": " + Words(code) + ": " + path;
}

std::string WriteFailed(int64_t code, const std::string &path)
{
    // The code must be an AVERROR, that is a negated errno; a plain positive ENOSPC would not
    // match.
    if (code == AVERROR(ENOSPC) || code == AVERROR(EDQUOT)) {
        return "Disk full while writing " + path;
    }
    return FileStepFailed(steps::writeVideo, code, path);
}

std::string NoEncoder(const char *codecName, uint32_t width, uint32_t height, int64_t code)
{
    char text[256];
    std::snprintf(text, sizeof text, "No %s encoder for %ux%u (0x%08lX): %s", codecName, width,
                  height, Code32(code), Words(code).c_str());
    return text;
}

// An unset and an empty DISPLAY are treated alike; a null pointer is accepted.
std::string NoDisplay(const char *display)
{
    std::string text = texts::noMonitor;
    if (!display || !*display) {
        return text + ": there is no X display (DISPLAY is not set)";
    }
    return text + ": can't connect to the X display " + display;
}

std::string ShallowDisplay(int depth)
{
    constexpr int64_t kBadMatch = 8; // the X protocol's code for a format that does not fit
    return StepFailed(steps::startCapture, kBadMatch) + ": the display has " +
        std::to_string(depth) + "-bit colour; only 24-bit colour can be recorded";
}

// For null, both the name and the space before it are left out.
std::string DisplayLost(const char *display)
{
    return std::string("Lost the connection to the X display") + (display ? " " : "") +
        (display ? display : "");
}

std::string OffScreen(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    char text[160];
    // The casts match %ld, as int32_t is not long. Four numbers of at most 11 characters fit the
    // buffer with the text.
    std::snprintf(text, sizeof text, "The area to record (%ld,%ld)-(%ld,%ld) is off screen",
                  long(left), long(top), long(right), long(bottom));
    return text;
}

} // namespace pictarra::recorder
