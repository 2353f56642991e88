#pragma once

#include "plugins/screen/screen_grabber.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace pictarra::plugins {

// Reads the root window of Qt's X connection: pointer, RandR monitors and pixels.
class X11ScreenGrabber final : public ScreenGrabber
{
public:
    // Without shared memory every grab goes through the plain GetImage path (as on a server
    // without MIT-SHM).
    explicit X11ScreenGrabber(bool allowSharedMemory = true);
    ~X11ScreenGrabber() override;
    X11ScreenGrabber(const X11ScreenGrabber &) = delete;
    X11ScreenGrabber &operator=(const X11ScreenGrabber &) = delete;

    bool ensureAccess() override;
    std::optional<ScreenRect> monitorRectAtCursor() override;
    QRect primaryMonitorRect() override;
    std::optional<QImage> grab(const QRect &area) override;
    // Makes the segment for `area` and has the server fill it once: the first grab into a fresh
    // segment pays for every page of it on both sides, which at 4K is most of a second on a
    // virtual machine. Keeps a segment that is large enough already.
    void prepare(const QRect &area) override;

private:
    class SharedMemory;

    struct Monitor
    {
        QRect rect;
        bool primary = false;
    };
    // RandR's monitors in its order; none without RandR 1.5 (or when the server fails).
    std::optional<std::vector<Monitor>> monitors();
    bool pixelFormatSupported() const;
    bool sharedMemoryUsable();
    std::optional<QImage> grabShared(const QRect &area);
    std::optional<QImage> grabPlain(const QRect &area);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    bool m_randrChecked = false;
    bool m_hasMonitors = false;
    bool m_shmChecked = false; // queried once, on the first grab
    bool m_hasShm = false;
    // Kept between grabs: attaching a fresh segment each time costs more than the copy itself.
    // Shared with the image taken last, which shows the segment's pixels without a copy.
    std::shared_ptr<SharedMemory> m_shm;
};

} // namespace pictarra::plugins
