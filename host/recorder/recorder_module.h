#pragma once

// The recorder as a loadable module: the program opens it on its first recording call, so that
// FFmpeg, the encoders and PulseAudio (a hundred libraries) are mapped only once somebody records.
// Both sides are built from the same tree; the names below are the whole contract between them.

class QWidget;

namespace pictarra::engine {
class BinaryMessenger;
}

namespace pictarra::recorder {

// Registers the recorder on `channel` of `messenger`, acting on `window` for click-through.
// Returns an owner token for CloseRecorderModule, or null when it could not start.
using OpenRecorderModule = void *(*)(pictarra::engine::BinaryMessenger *messenger, QWidget *window,
                                     const char *channel);
// Finishes a running recording and removes the handler.
using CloseRecorderModule = void (*)(void *handler);

inline constexpr const char *recorderModuleOpenSymbol = "pictarra_recorder_open";
inline constexpr const char *recorderModuleCloseSymbol = "pictarra_recorder_close";
inline constexpr const char *recorderModuleFileName = "pictarra-recorder.so";

} // namespace pictarra::recorder
