#pragma once

// The recorder reports a failure as a text for the user; the empty text means success.

#include <cstdint>
#include <string>

namespace pictarra::recorder {

// "<step> failed (0x<code as 8 upper-case hex digits>)". Library error codes are negative numbers
// (FFmpeg's AVERROR, PulseAudio's -PA_ERR_*) and appear as their 32-bit two's complement.
std::string StepFailed(const char *step, int64_t code);

// "<step> failed (0x<code>): <the system's words for the code>: <path>".
std::string FileStepFailed(const char *step, int64_t code, const std::string &path);

// A write to the recording failed: "Disk full while writing <path>" when the disk (or the
// user's quota) is full, otherwise the "Writing the video" failure with its words and the path.
std::string WriteFailed(int64_t code, const std::string &path);

// "No <codec> encoder for <w>x<h> (0x<code>): <the library's words>". The encoders run on the
// processor, so the text names no graphics card.
std::string NoEncoder(const char *codecName, uint32_t width, uint32_t height, int64_t code);

// "Couldn't find the monitor to record: ..." naming the display that could not be reached.
std::string NoDisplay(const char *display);

// "Starting screen capture failed (0x00000008): ..." for a display of fewer than 24 bits per pixel.
std::string ShallowDisplay(int depth);

// "Lost the connection to the X display <display>".
std::string DisplayLost(const char *display);

// "The area to record (<l>,<t>)-(<r>,<b>) is off screen".
std::string OffScreen(int32_t left, int32_t top, int32_t right, int32_t bottom);

namespace texts {
inline constexpr const char *alreadyRecording = "Already recording";
inline constexpr const char *noMonitor = "Couldn't find the monitor to record";
inline constexpr const char *tooSmall = "The area to record is too small";
inline constexpr const char *h264Above4K =
    "H.264 can't encode above 4K. Choose H.265 (HEVC) or Auto for this resolution.";
inline constexpr const char *above8K = "The video would be larger than 8K";
inline constexpr const char *noVideoFrames = "No video frames were captured";
// Followed by the path.
inline constexpr const char *pathInUse = "Another recording is writing ";
inline constexpr const char *notOnWayland =
    "Recording isn't available in a Wayland session yet. Log in to an X11 session to record "
    "the screen.";
} // namespace texts

// Step names of the set-up and of finishing.
namespace steps {
inline constexpr const char *frameBuffers = "Creating frame buffers";
inline constexpr const char *scaling = "Setting up scaling";
inline constexpr const char *videoFile = "Creating the video file";
inline constexpr const char *connectFrames = "Connecting frames to the encoder";
inline constexpr const char *aacEncoder = "Setting up the AAC encoder";
inline constexpr const char *connectAudio = "Connecting audio to the encoder";
inline constexpr const char *startEncoder = "Starting the encoder";
inline constexpr const char *startCapture = "Starting screen capture";
inline constexpr const char *writeVideo = "Writing the video";
inline constexpr const char *finishVideo = "Finishing the video";
} // namespace steps

} // namespace pictarra::recorder
