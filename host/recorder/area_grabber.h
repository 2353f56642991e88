#pragma once

#include "host/recorder/cursor_blend.h"
#include "host/recorder/screen_rect.h"
#include "host/recorder/xcb_handles.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace pictarra::recorder {

// Reads one area of the screen again and again, on its own connection to the X server (so the
// capture thread never shares one), through a shared memory segment that lives as long as the
// grabber; servers without MIT-SHM get plain GetImage.
class AreaGrabber
{
public:
    AreaGrabber();
    ~AreaGrabber();
    AreaGrabber(const AreaGrabber &) = delete;
    AreaGrabber &operator=(const AreaGrabber &) = delete;

    // 0, or the X connection's error code / the server's error code when the area cannot be
    // read as 32-bit BGRX pixels.
    int Open(const ScreenRect &area, bool withCursor);

    // Reads the area (and the pointer's picture, when asked for) into Pixels(); false when the
    // server refused this time.
    bool Grab();
    // Called once, on the thread that grabs, when the connection to the display has broken:
    // every later Grab fails too.
    void OnDisplayLost(std::function<void()> callback) { displayLost = std::move(callback); }
    uint8_t *Pixels() { return pixels; }
    int Stride() const { return stride; }
    // The pointer's picture read by the last Grab; none when it could not be read.
    const CursorImage *Cursor() const { return cursorValid ? &cursor : nullptr; }

private:
    class SharedSegment;

    XcbConnectionPtr connection;
    xcb_window_t root = XCB_WINDOW_NONE;
    ScreenRect area;
    bool withCursor = false;
    std::unique_ptr<SharedSegment> segment;
    XcbReply<xcb_get_image_reply_t> plainImage;
    uint8_t *pixels = nullptr;
    int stride = 0;
    CursorImage cursor;
    bool cursorValid = false;
    int lastError = 0;
    std::function<void()> displayLost;
    bool lostReported = false;
};

} // namespace pictarra::recorder
