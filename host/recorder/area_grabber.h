#pragma once

#include "host/recorder/cursor_blend.h"
#include "host/recorder/screen_rect.h"
#include "host/recorder/xcb_handles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pictarra::recorder {

// Reads one area of the screen again and again, on its own connection to the X server (so the
// capture thread never shares one), into one of several buffers: while one is being read, the
// others can be worked on by other threads. Each buffer is a shared memory segment that lives as
// long as the grabber; servers without MIT-SHM get plain GetImage.
class AreaGrabber
{
public:
    AreaGrabber();
    ~AreaGrabber();
    AreaGrabber(const AreaGrabber &) = delete;
    AreaGrabber &operator=(const AreaGrabber &) = delete;

    // 0, or the X connection's error code / the server's error code when the area cannot be
    // read as 32-bit BGRX pixels.
    int Open(const ScreenRect &area, bool withCursor, int bufferCount = 1);

    // Reads the area (and the pointer's picture, when asked for) into buffer `i`; false when the
    // server refused this time. Only one thread may grab; the other buffers stay untouched.
    bool Grab(int i = 0);
    // The pixels of buffer `i`, writable until it is grabbed into again.
    uint8_t *Pixels(int i = 0) { return buffers[size_t(i)].pixels; }
    // Called once, on the thread that grabs, when the connection to the display has broken:
    // every later Grab fails too.
    void OnDisplayLost(std::function<void()> callback) { displayLost = std::move(callback); }
    int Stride() const { return stride; }
    // The pointer's picture read by the last Grab into buffer `i`; none when it could not be read.
    const CursorImage *Cursor(int i = 0) const
    {
        const Buffer &b = buffers[size_t(i)];
        return b.cursorValid ? &b.cursor : nullptr;
    }
    int BufferCount() const { return int(buffers.size()); }

private:
    class SharedSegment;
    struct Buffer
    {
        std::unique_ptr<SharedSegment> segment;
        XcbReply<xcb_get_image_reply_t> plainImage;
        uint8_t *pixels = nullptr;
        CursorImage cursor;
        bool cursorValid = false;
    };

    XcbConnectionPtr connection;
    xcb_window_t root = XCB_WINDOW_NONE;
    ScreenRect area;
    bool withCursor = false;
    std::vector<Buffer> buffers;
    int stride = 0;
    int lastError = 0;
    std::function<void()> displayLost;
    bool lostReported = false;
};

} // namespace pictarra::recorder
