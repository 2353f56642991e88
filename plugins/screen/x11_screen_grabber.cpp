#include "plugins/screen/x11_screen_grabber.h"

#include "plugins/x11/xcb_util.h"

#include <xcb/randr.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pictarra::plugins {

namespace {

// The server's pixel layout we copy straight into Format_RGB32: 32 bits per pixel, least
// significant byte first (B, G, R, pad).
constexpr int kBytesPerPixel = 4;

bool fitsProtocol(const QRect &area)
{
    constexpr int lo = std::numeric_limits<int16_t>::min();
    constexpr int hi = std::numeric_limits<int16_t>::max();
    constexpr int maxSize = std::numeric_limits<uint16_t>::max();
    return area.x() >= lo && area.x() <= hi && area.y() >= lo && area.y() <= hi &&
        area.width() >= 1 && area.height() >= 1 && area.width() <= maxSize &&
        area.height() <= maxSize;
}

QImage copyPixels(const uint8_t *data, size_t length, const QRect &area)
{
    const size_t rowBytes = size_t(area.width()) * kBytesPerPixel;
    if (length < rowBytes * size_t(area.height()))
        return {};
    QImage image(area.width(), area.height(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(image.scanLine(y), data + size_t(y) * rowBytes, rowBytes);
    return image;
}

} // namespace

// One System V segment attached to the server; marked for removal as soon as both sides hold
// it, so that nothing is left behind even if the process dies.
class X11ScreenGrabber::SharedMemory
{
public:
    static std::shared_ptr<SharedMemory> create(xcb_connection_t *c, size_t size)
    {
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void *address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void *>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        // Every page at once, in one call, rather than one fault at a time in the first grab.
        // Older kernels refuse; the pages then come as they are touched.
        madvise(address, size, MADV_POPULATE_WRITE);
        std::shared_ptr<SharedMemory> shm(new SharedMemory(c, address, size));
        shm->m_segment = xcb_generate_id(c);
        const bool attached = x11::succeeded(c, xcb_shm_attach_checked(c, shm->m_segment, id, 0));
        shmctl(id, IPC_RMID, nullptr);
        if (!attached) {
            shm->m_segment = 0;
            return nullptr;
        }
        return shm;
    }

    ~SharedMemory()
    {
        // The server drops the segment with the connection; only detach while Qt's is alive.
        // Runs where the last copy of a picture goes, which may be a worker's thread: xcb's
        // connection may be used from any thread.
        if (m_segment && x11::connection() == m_connection) {
            xcb_shm_detach(m_connection, m_segment);
            xcb_flush(m_connection);
        }
        shmdt(m_address);
    }

    xcb_shm_seg_t segment() const { return m_segment; }
    uint8_t *data() const { return static_cast<uint8_t *>(m_address); }
    size_t size() const { return m_size; }

private:
    SharedMemory(xcb_connection_t *c, void *address, size_t size)
        : m_connection(c)
        , m_address(address)
        , m_size(size)
    { }

    xcb_connection_t *m_connection;
    void *m_address;
    size_t m_size;
    xcb_shm_seg_t m_segment = 0;
};

X11ScreenGrabber::X11ScreenGrabber(bool allowSharedMemory)
    : m_connection(x11::connection())
    , m_root(x11::rootWindow(m_connection))
    , m_shmChecked(!allowSharedMemory)
{ }

X11ScreenGrabber::~X11ScreenGrabber() = default;

bool X11ScreenGrabber::ensureAccess()
{
    return m_connection && !xcb_connection_has_error(m_connection);
}

std::optional<std::vector<X11ScreenGrabber::Monitor>> X11ScreenGrabber::monitors()
{
    if (!m_randrChecked) {
        m_randrChecked = true;
        x11::Reply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
            m_connection, xcb_randr_query_version(m_connection, 1, 5), nullptr));
        m_hasMonitors = version &&
            (version->major_version > 1 ||
             (version->major_version == 1 && version->minor_version >= 5));
    }
    if (!m_hasMonitors)
        return std::nullopt;
    x11::Reply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
        m_connection, xcb_randr_get_monitors(m_connection, m_root, 1), nullptr));
    if (!reply)
        return std::nullopt;
    std::vector<Monitor> result;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t &m = *it.data;
        if (m.width == 0 || m.height == 0)
            continue;
        result.push_back({ QRect(m.x, m.y, m.width, m.height), m.primary != 0 });
    }
    return result;
}

std::optional<ScreenRect> X11ScreenGrabber::monitorRectAtCursor()
{
    if (!ensureAccess())
        return std::nullopt;
    // Both questions go out before either answer is awaited: one round trip instead of two.
    const xcb_query_pointer_cookie_t pointerCookie = xcb_query_pointer(m_connection, m_root);
    const std::optional<std::vector<Monitor>> all = monitors();
    x11::Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(m_connection, pointerCookie, nullptr));
    if (!pointer || !pointer->same_screen || !all)
        return std::nullopt;

    // The monitor holding the pointer, else the nearest one.
    const int px = pointer->root_x;
    const int py = pointer->root_y;
    std::optional<ScreenRect> nearest;
    long long nearestDistance = std::numeric_limits<long long>::max();
    for (const Monitor &monitor : *all) {
        const int left = monitor.rect.x();
        const int top = monitor.rect.y();
        const int right = left + monitor.rect.width();
        const int bottom = top + monitor.rect.height();
        const long long dx = px < left ? left - px : (px >= right ? px - right + 1 : 0);
        const long long dy = py < top ? top - py : (py >= bottom ? py - bottom + 1 : 0);
        const long long distance = dx * dx + dy * dy;
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = ScreenRect { double(left), double(top), double(right), double(bottom) };
        }
    }
    return nearest;
}

QRect X11ScreenGrabber::primaryMonitorRect()
{
    if (!ensureAccess())
        return {};
    if (const std::optional<std::vector<Monitor>> all = monitors(); all && !all->empty()) {
        for (const Monitor &monitor : *all) {
            if (monitor.primary)
                return monitor.rect;
        }
        return all->front().rect;
    }
    // Without RandR's monitors the whole screen is the one monitor there is.
    x11::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
    if (!geometry)
        return {};
    return QRect(0, 0, geometry->width, geometry->height);
}

bool X11ScreenGrabber::pixelFormatSupported() const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const xcb_screen_t *screen = x11::firstScreen(m_connection);
    if (!setup || !screen || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth)
            return it.data->bits_per_pixel == 32;
    }
    return false;
}

bool X11ScreenGrabber::sharedMemoryUsable()
{
    if (!m_shmChecked) {
        m_shmChecked = true;
        x11::Reply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(
            m_connection, xcb_shm_query_version(m_connection), nullptr));
        m_hasShm = version != nullptr;
    }
    return m_hasShm;
}

std::optional<QImage> X11ScreenGrabber::grab(const QRect &area)
{
    if (!ensureAccess() || !fitsProtocol(area) || !pixelFormatSupported())
        return std::nullopt;
    if (sharedMemoryUsable()) {
        if (auto image = grabShared(area))
            return image;
    }
    return grabPlain(area);
}

void X11ScreenGrabber::prepare(const QRect &area)
{
    if (!ensureAccess() || !fitsProtocol(area) || !pixelFormatSupported() || !sharedMemoryUsable())
        return;
    const size_t needed = size_t(area.width()) * kBytesPerPixel * size_t(area.height());
    if (m_shm && m_shm->size() >= needed)
        return;
    // The picture is dropped at once; what stays is a segment both sides have written to.
    grabShared(area);
}

std::optional<QImage> X11ScreenGrabber::grabShared(const QRect &area)
{
    const size_t rowBytes = size_t(area.width()) * kBytesPerPixel;
    const size_t needed = rowBytes * size_t(area.height());
    // A segment that an earlier picture still shows cannot take the next one. Its last copy may
    // have gone on another thread (a PNG job): the fence orders that thread's last reads before
    // the server's writes of the next grab.
    const bool stillShown = m_shm && m_shm.use_count() > 1;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!m_shm || m_shm->size() < needed || stillShown) {
        m_shm.reset();
        m_shm = SharedMemory::create(m_connection, needed);
        if (!m_shm) {
            // A server that cannot attach our segments (a remote display, say) never will.
            m_hasShm = false;
            return std::nullopt;
        }
    }
    xcb_generic_error_t *rawError = nullptr;
    x11::Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        m_connection,
        xcb_shm_get_image(m_connection, m_root, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_shm->segment(), 0),
        &rawError));
    x11::Error error(rawError);
    if (!reply || error || reply->size < needed)
        return std::nullopt;
    // The picture is the segment itself: its pages are already in memory, where a fresh image
    // of a monitor's size would have to be faulted in page by page. The image holds the segment
    // until its last copy goes.
    using Holder = std::shared_ptr<SharedMemory>;
    auto holder = std::make_unique<Holder>(m_shm);
    QImage image(
        m_shm->data(), area.width(), area.height(), qsizetype(rowBytes), QImage::Format_RGB32,
        [](void *held) { delete static_cast<Holder *>(held); }, holder.get());
    if (image.isNull())
        return std::nullopt; // QImage did not take the holder
    holder.release();
    return image;
}

std::optional<QImage> X11ScreenGrabber::grabPlain(const QRect &area)
{
    xcb_generic_error_t *rawError = nullptr;
    x11::Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
        &rawError));
    x11::Error error(rawError);
    if (!reply || error)
        return std::nullopt;
    QImage image = copyPixels(xcb_get_image_data(reply.get()),
                              size_t(xcb_get_image_data_length(reply.get())), area);
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace pictarra::plugins
