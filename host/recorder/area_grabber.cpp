/*
 * Reads one rectangle of the X root window on demand, together with the pointer's picture when
 * that is wanted. Open has to succeed first, because it sets the connection, root, area, stride
 * and buffers that Grab works from. Grab fills a buffer through its shared segment or, when it has
 * none, through an ordinary image reply, and leaves the reason for a failure in lastError. Open
 * ends with one such read and returns that reason if it fails.
 */
#include "host/recorder/area_grabber.h"

#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace pictarra::recorder {

namespace {

constexpr int kBadMatch = 8; // X protocol error code: the screen's pixels are not 32-bit BGRX

// Depth alone does not settle the size of a pixel: a server may store depth 24 in 24 or in 32
// bits. So the entry for the root's depth is looked up in the server's format list and must say
// 32, which the four bytes per pixel in the stride rely on. A depth with no entry counts as
// unsuitable.
bool IsBgrx(xcb_connection_t *c, const xcb_screen_t *screen)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen->root_depth < 24) {
        return false;
    }
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            return it.data->bits_per_pixel == 32;
        }
    }
    return false;
}

} // namespace

// A System V segment attached to the server, marked for removal at once so that nothing is left
// behind even if the process dies.
class AreaGrabber::SharedSegment
{
public:
    // Gives null on every failure, with nothing left allocated. The version query comes first, so
    // a server without the extension costs no segment.
    static std::unique_ptr<SharedSegment> Attach(xcb_connection_t *c, size_t size)
    {
        XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        if (!version) {
            return nullptr;
        }
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0) {
            return nullptr;
        }
        void *address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void *>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        // From here the destructor unmaps the memory on every way out. The segment's id is still
        // 0, so after a refused attach it sends the server no detach.
        std::unique_ptr<SharedSegment> segment(new SharedSegment(c, address));
        const xcb_shm_seg_t seg = xcb_generate_id(c);
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0)));
        // Comes after the checked attach, which waits for the server's answer, so both sides have
        // had their chance to map the segment. A segment marked this way lives on until the last
        // of them detaches.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            return nullptr;
        }
        segment->id = seg;
        return segment;
    }

    ~SharedSegment()
    {
        // An id of 0 means the server never attached. The flush sends the detach at once instead
        // of leaving it in the output queue.
        if (id) {
            xcb_shm_detach(connection, id);
            xcb_flush(connection);
        }
        shmdt(address);
    }

    xcb_shm_seg_t Id() const { return id; }
    uint8_t *Data() const { return static_cast<uint8_t *>(address); }

private:
    SharedSegment(xcb_connection_t *c, void *address)
        : connection(c)
        , address(address)
    { }

    xcb_connection_t *connection;
    void *address;
    xcb_shm_seg_t id = 0;
};

AreaGrabber::AreaGrabber() = default;

AreaGrabber::~AreaGrabber()
{
    // The segments detach through the connection: they go first.
    buffers.clear();
    connection.reset();
}

int AreaGrabber::Open(const ScreenRect &wanted, bool cursorWanted, int bufferCount)
{
    xcb_screen_t *screen = nullptr;
    connection = ConnectToDisplay(&screen);
    if (!connection) {
        return XCB_CONN_ERROR;
    }
    xcb_connection_t *c = connection.get();
    if (!IsBgrx(c, screen)) {
        return kBadMatch;
    }
    root = screen->root;
    area = wanted;
    // Rows are packed without padding: an area 1280 wide has a stride of 5120 bytes, and with a
    // height of 720 each buffer takes 3,686,400 bytes.
    stride = int(area.Width()) * 4;
    // At least one buffer, even for a count of 0, because the trial read below uses buffer 0.
    buffers.resize(size_t(std::max(bufferCount, 1)));
    for (Buffer &buffer : buffers) {
        buffer.segment = SharedSegment::Attach(c, size_t(stride) * size_t(area.Height()));
        if (!buffer.segment) {
            // Without MIT-SHM (or out of segments) every buffer reads through plain GetImage.
            for (Buffer &b : buffers) {
                b.segment.reset();
            }
            break;
        }
    }

    withCursor = cursorWanted;
    if (withCursor) {
        // XFixes expects a client to state its version before it makes other requests. Without an
        // answer, recording goes on without the pointer instead of failing.
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        withCursor = version != nullptr;
    }
    // One trial read, so that a server refusing the area fails the start rather than every frame.
    if (!Grab(0)) {
        return lastError;
    }
    return 0;
}

// The return value speaks for the pixels only; a missing pointer picture shows in cursorValid. A
// call overwrites or replaces what the buffer held, so nobody else may still be using buffer `i`.
bool AreaGrabber::Grab(int i)
{
    Buffer &buffer = buffers[size_t(i)];
    xcb_connection_t *c = connection.get();
    const auto w = uint16_t(area.Width());
    const auto h = uint16_t(area.Height());
    // Both requests leave before either answer is awaited: one round trip per frame.
    xcb_xfixes_get_cursor_image_cookie_t cursorCookie {};
    if (withCursor) {
        cursorCookie = xcb_xfixes_get_cursor_image(c);
    }
    bool ok = false;
    xcb_generic_error_t *rawError = nullptr;
    if (buffer.segment) {
        const auto cookie =
            xcb_shm_get_image(c, root, int16_t(area.left), int16_t(area.top), w, h, ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, buffer.segment->Id(), 0);
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &rawError));
        ok = reply != nullptr;
        // Set even when the read failed, so the pointer says nothing about whether the picture is
        // new.
        buffer.pixels = buffer.segment->Data();
    } else {
        const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.left),
                                          int16_t(area.top), w, h, ~0u);
        // The reply owns the pixels, which therefore last until the next plain read into this
        // buffer. Its length is checked because later readers go by stride and height: 1280 by 720
        // needs 3,686,400 bytes.
        buffer.plainImage.reset(xcb_get_image_reply(c, cookie, &rawError));
        ok = buffer.plainImage &&
            size_t(xcb_get_image_data_length(buffer.plainImage.get())) >= size_t(stride) * h;
        buffer.pixels = ok ? xcb_get_image_data(buffer.plainImage.get()) : nullptr;
    }
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!ok) {
        // The server's own error comes first; with none, the state of the connection is asked,
        // which is 0 while it still works.
        lastError = error ? error->error_code : xcb_connection_has_error(c);
        if (lastError == 0) {
            lastError = kBadMatch; // an answer too short for the area
        }
        if (xcb_connection_has_error(c) && !lostReported) {
            lostReported = true;
            if (displayLost) {
                displayLost();
            }
        }
    }
    buffer.cursorValid = false;
    // Collected even when the pixels failed, since the request has already been sent and its
    // answer would otherwise stay queued in the connection.
    if (withCursor) {
        XcbReply<xcb_xfixes_get_cursor_image_reply_t> image(
            xcb_xfixes_get_cursor_image_reply(c, cursorCookie, nullptr));
        if (image) {
            CursorImage &cursor = buffer.cursor;
            // The server gives the position of the hot spot, while the picture is placed by its
            // corner: x 100 with a hot spot 4 pixels in gives left 96. Both values are in root
            // coordinates, not relative to the area.
            cursor.left = int32_t(image->x) - image->xhot;
            cursor.top = int32_t(image->y) - image->yhot;
            cursor.width = image->width;
            cursor.height = image->height;
            const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
            const uint32_t *data = xcb_xfixes_get_cursor_image_cursor_image(image.get());
            cursor.pixels.assign(data, data + count);
            buffer.cursorValid = true;
        }
    }
    return ok;
}

} // namespace pictarra::recorder
