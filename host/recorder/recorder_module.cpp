/*
 * Exports two C functions that create a RecorderHandler and delete it again through an opaque
 * pointer, so the caller never needs the class itself.
 */
#include "host/recorder/recorder_module.h"

#include "host/recorder/qt_recorder_window.h"
#include "host/recorder/recorder_handler.h"

#include <memory>

using pictarra::recorder::QtRecorderWindow;
using pictarra::recorder::RecorderHandler;

extern "C" __attribute__((visibility("default"))) void *
pictarra_recorder_open(pictarra::engine::BinaryMessenger *messenger, QWidget *window,
                       const char *channel)
{
    // No exception may leave a C entry point; a failed construction becomes null.
    try {
        return new RecorderHandler(*messenger, std::make_unique<QtRecorderWindow>(window), channel);
    } catch (...) {
        return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) void pictarra_recorder_close(void *handler)
{
    delete static_cast<RecorderHandler *>(handler);
}
