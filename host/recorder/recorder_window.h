#pragma once

#include "host/recorder/channel_arguments.h"
#include "host/recorder/screen_rect.h"

#include <optional>

namespace pictarra::recorder {

// What the recorder's channel handler needs of the host window: its coordinates, whether it lets
// mouse input through, and where the pointer is.
class RecorderWindow
{
public:
    virtual ~RecorderWindow() = default;

    // The scale and client origin that turn logical client coordinates into screen pixels.
    virtual WindowMetrics Metrics() const = 0;
    // Keeping a window out of screen grabs has no X11 equivalent: implementations do nothing, and
    // the application keeps its own window out of the recorded area.
    virtual void SetExcludedFromCapture(bool excluded) = 0;
    // Click-through: a transparent window passes every mouse event to what lies below it.
    virtual bool IsInputTransparent() const = 0;
    virtual void SetInputTransparent(bool transparent) = 0;
    // The pointer in screen pixels; none when it cannot be read.
    virtual std::optional<ScreenPoint> Pointer() const = 0;
};

} // namespace pictarra::recorder
