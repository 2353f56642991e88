// The screen grab against a real X server: exact pixels, rounding, empty and refused areas,
// and the monitor under the pointer from RandR.
#include "app/services/capture_service.h"
#include "plugins/screen/x11_screen_grabber.h"
#include "plugins/x11/xcb_util.h"

#include <QCoroTask>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using pictarra::app::CaptureService;
using pictarra::plugins::ScreenGrabber;
using pictarra::plugins::ScreenRect;
using pictarra::plugins::X11ScreenGrabber;

namespace {

// The grabber uses Qt's own X connection: the test process runs a QApplication on xcb.
void ensureApp()
{
    ASSERT_NE(pictarra::plugins::x11::connection(), nullptr)
        << "needs a QApplication on the xcb platform";
}

struct Disconnect
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;
template<typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The colour our test pattern has at a root position: every column, row and diagonal differs.
uint32_t patternAt(int x, int y)
{
    const uint32_t r = uint32_t(x * 7 + y) & 0xFF;
    const uint32_t g = uint32_t(y * 5 + 3 * x) & 0xFF;
    const uint32_t b = uint32_t(x ^ y) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

// Another X client that shows the pattern in an override-redirect window on top of everything.
class PatternWindow
{
public:
    PatternWindow(int x, int y, int width, int height)
        : m_c(xcb_connect(nullptr, nullptr))
        , m_area(x, y, width, height)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c.get())).data;
        m_window = xcb_generate_id(m_c.get());
        const uint32_t values[] = { 1, XCB_EVENT_MASK_EXPOSURE };
        xcb_create_window(m_c.get(), XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(x),
                          int16_t(y), uint16_t(width), uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_c.get(), m_window);
        const uint32_t above[] = { XCB_STACK_MODE_ABOVE };
        xcb_configure_window(m_c.get(), m_window, XCB_CONFIG_WINDOW_STACK_MODE, above);
        xcb_flush(m_c.get());
        waitForExpose();
        draw(screen->root_depth);
    }
    ~PatternWindow()
    {
        xcb_destroy_window(m_c.get(), m_window);
        // A round trip: the window is gone (and what it covered repainted) for every client.
        Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_c.get(), xcb_get_input_focus(m_c.get()), nullptr),
            &std::free);
    }

    QRect area() const { return m_area; }

private:
    void waitForExpose()
    {
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_c.get())) {
            const bool exposed = (event->response_type & ~0x80) == XCB_EXPOSE;
            std::free(event);
            if (exposed)
                return;
        }
    }

    void draw(uint8_t depth)
    {
        xcb_gcontext_t gc = xcb_generate_id(m_c.get());
        xcb_create_gc(m_c.get(), gc, m_window, 0, nullptr);
        // Row by row keeps every request far below the server's request size limit.
        std::vector<uint32_t> row(size_t(m_area.width()));
        for (int y = 0; y < m_area.height(); ++y) {
            for (int x = 0; x < m_area.width(); ++x)
                row[size_t(x)] = patternAt(m_area.x() + x, m_area.y() + y);
            xcb_put_image(m_c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, gc,
                          uint16_t(m_area.width()), 1, 0, int16_t(y), 0, depth,
                          uint32_t(row.size() * 4), reinterpret_cast<const uint8_t *>(row.data()));
        }
        xcb_free_gc(m_c.get(), gc);
        // A round trip: every drawing request has been carried out when it returns.
        Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_c.get(), xcb_get_input_focus(m_c.get()), nullptr),
            &std::free);
    }

    Connection m_c;
    QRect m_area;
    xcb_window_t m_window = 0;
};

// Counts the requests that reach the display server.
class CountingGrabber final : public ScreenGrabber
{
public:
    explicit CountingGrabber(ScreenGrabber &inner)
        : m_inner(inner)
    { }
    bool ensureAccess() override { return m_inner.ensureAccess(); }
    std::optional<ScreenRect> monitorRectAtCursor() override
    {
        return m_inner.monitorRectAtCursor();
    }
    QRect primaryMonitorRect() override { return m_inner.primaryMonitorRect(); }
    std::optional<QImage> grab(const QRect &area) override
    {
        ++grabs;
        return m_inner.grab(area);
    }
    int grabs = 0;

private:
    ScreenGrabber &m_inner;
};

// Every pixel of `image` must be the pattern at `origin` + its position, with alpha 255 in the
// stored bytes themselves (not just as Format_RGB32 reports it).
::testing::AssertionResult showsPattern(const QImage &image, QPoint origin)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        return ::testing::AssertionFailure() << "format " << image.format();
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t expected = 0xFF000000u | patternAt(origin.x() + x, origin.y() + y);
            if (row[x] != expected) {
                return ::testing::AssertionFailure()
                    << "pixel (" << x << ", " << y << ") is " << std::hex << row[x] << ", expected "
                    << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

void warpPointer(int x, int y)
{
    Connection c(xcb_connect(nullptr, nullptr));
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    xcb_warp_pointer(c.get(), XCB_WINDOW_NONE, screen->root, 0, 0, 0, 0, int16_t(x), int16_t(y));
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr), &std::free);
}

// The root window's size, as another client sees it.
QSize rootSize()
{
    Connection c(xcb_connect(nullptr, nullptr));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    return QSize(screen->width_in_pixels, screen->height_in_pixels);
}

class ScreenGrab : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { ensureApp(); }
};

} // namespace

// Both the shared-memory path and the plain GetImage path.
INSTANTIATE_TEST_SUITE_P(X11, ScreenGrab, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Shm" : "GetImage"; });

TEST_P(ScreenGrab, CopiesExactPixelsTopRowFirstWithOpaqueAlpha)
{
    PatternWindow pattern(120, 90, 301, 157);
    X11ScreenGrabber grabber(GetParam());
    CaptureService service(grabber);

    const ScreenRect rect { 120, 90, 421, 247 };
    const std::optional<QImage> image = QCoro::waitFor(service.captureWindows(rect));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(301, 157));
    EXPECT_TRUE(showsPattern(*image, { 120, 90 }));
}

TEST_P(ScreenGrab, KeepsWorkingWhenTheAreaGrowsAndShrinks)
{
    PatternWindow pattern(40, 30, 640, 400);
    X11ScreenGrabber grabber(GetParam());
    CaptureService service(grabber);

    for (const QRect area :
         { QRect(50, 40, 16, 9), QRect(40, 30, 640, 400), QRect(300, 200, 33, 17) }) {
        const ScreenRect rect { double(area.left()), double(area.top()),
                                double(area.left() + area.width()),
                                double(area.top() + area.height()) };
        const std::optional<QImage> image = QCoro::waitFor(service.captureWindows(rect));
        ASSERT_TRUE(image) << area.x() << "," << area.y();
        EXPECT_EQ(image->size(), area.size());
        EXPECT_TRUE(showsPattern(*image, area.topLeft()));
    }
}

// A picture hands its pixels to the editor without a copy; the next grab must not write into a
// picture that is still held, and a held picture outlives the grabber.
TEST_P(ScreenGrab, APictureStillHeldKeepsItsPixelsThroughLaterGrabs)
{
    auto grabber = std::make_unique<X11ScreenGrabber>(GetParam());
    auto service = std::make_unique<CaptureService>(*grabber);
    const ScreenRect rect { 120, 90, 420, 240 };

    std::optional<PatternWindow> pattern(std::in_place, 120, 90, 300, 150);
    const std::optional<QImage> held = QCoro::waitFor(service->captureWindows(rect));
    ASSERT_TRUE(held);
    pattern.reset(); // the screen there shows something else now

    for (int i = 0; i < 2; ++i) {
        std::optional<QImage> later = QCoro::waitFor(service->captureWindows(rect));
        ASSERT_TRUE(later);
        EXPECT_FALSE(showsPattern(*later, { 120, 90 }));
    }
    service.reset();
    grabber.reset();
    EXPECT_TRUE(showsPattern(*held, { 120, 90 }));
}

// Copies share the segment until one of them is written to; whichever copy goes last, on
// whichever thread, releases it, and only then does the next grab reuse its memory.
TEST_P(ScreenGrab, CopiesOfAPictureShareItsPixelsUntilTheLastOneGoes)
{
    X11ScreenGrabber grabber(GetParam());
    CaptureService service(grabber);
    const ScreenRect rect { 120, 90, 420, 240 };

    std::optional<PatternWindow> pattern(std::in_place, 120, 90, 300, 150);
    std::optional<QImage> first = QCoro::waitFor(service.captureWindows(rect));
    ASSERT_TRUE(first);
    pattern.reset();

    QImage shared = *first; // implicit sharing: no copy of the pixels
    QImage written = *first;
    written.setPixel(0, 0, 0xFF123456u); // detaches from the picture
    EXPECT_NE(written.constBits(), first->constBits());
    EXPECT_EQ(shared.constBits(), first->constBits());
    const uchar *const pixels = first->constBits();
    first.reset();

    std::optional<QImage> whileShared = QCoro::waitFor(service.captureWindows(rect));
    ASSERT_TRUE(whileShared);
    EXPECT_NE(whileShared->constBits(), pixels);
    EXPECT_TRUE(showsPattern(shared, { 120, 90 }));
    EXPECT_EQ(written.pixel(0, 0), 0xFF123456u);
    EXPECT_TRUE(showsPattern(written.copy(1, 0, 299, 150), { 121, 90 }));

    // A pending PNG or clipboard job may hold the last copy on another thread.
    std::thread job([image = std::move(shared)]() mutable {
        EXPECT_TRUE(showsPattern(image, { 120, 90 }));
        image = QImage();
    });
    job.join();

    // Nothing holds the memory of the last picture any more: the next grab takes it again
    // instead of a fresh monitor-sized block.
    const uchar *const released = whileShared->constBits();
    whileShared.reset();
    pattern.emplace(120, 90, 300, 150);
    const std::optional<QImage> again = QCoro::waitFor(service.captureWindows(rect));
    ASSERT_TRUE(again);
    EXPECT_TRUE(showsPattern(*again, { 120, 90 }));
    if (GetParam()) {
        EXPECT_EQ(again->constBits(), released);
    }
}

// The grab readied while the program is idle must show the screen as it is at the capture, not
// as it was when it was readied.
TEST(X11ScreenGrab, APreparedGrabShowsTheScreenAsItIsAtTheCapture)
{
    ensureApp();
    X11ScreenGrabber grabber;
    CaptureService service(grabber);
    warpPointer(5, 5);
    const std::optional<ScreenRect> monitor = service.monitorRectAtCursor();
    ASSERT_TRUE(monitor);

    std::optional<PatternWindow> before(std::in_place, 200, 100, 64, 48);
    service.prepareCapture();
    before.reset();
    PatternWindow pattern(120, 90, 300, 150);

    const std::optional<QImage> image = QCoro::waitFor(service.captureWindows(*monitor));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CaptureService::grabArea(*monitor).size());
    const QPoint origin = CaptureService::grabArea(*monitor).topLeft();
    EXPECT_TRUE(
        showsPattern(image->copy(QRect(QPoint(120, 90) - origin, QSize(300, 150))), { 120, 90 }));
}

TEST(X11ScreenGrab, RoundsEdgesToNearestWithHalvesAwayFromZero)
{
    ensureApp();
    PatternWindow pattern(100, 100, 400, 300);
    X11ScreenGrabber grabber;
    CaptureService service(grabber);

    struct Case
    {
        ScreenRect rect;
        QRect expected;
    };
    const Case cases[] = {
        { { 200, 150, 299.5, 160 }, { 200, 150, 100, 10 } }, // width 99.5 -> 100 columns
        { { 200.5, 150.5, 300.5, 160.5 }, { 201, 151, 100, 10 } }, // left/top .5 -> up
        { { 200.4, 150.49, 300.2, 155.3 }, { 200, 150, 100, 5 } }, // below .5 -> down
        { { 200, 150, 200.5, 150.5 }, { 200, 150, 1, 1 } }, // 0.5 x 0.5 -> one pixel
    };
    for (const Case &c : cases) {
        const std::optional<QImage> image = QCoro::waitFor(service.captureWindows(c.rect));
        ASSERT_TRUE(image) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ(image->size(), c.expected.size()) << c.rect.left << "," << c.rect.top;
        EXPECT_TRUE(showsPattern(*image, c.expected.topLeft())) << c.rect.left << "," << c.rect.top;
    }
}

TEST(X11ScreenGrab, EmptyAreaGivesNothingWithoutAskingTheServer)
{
    ensureApp();
    X11ScreenGrabber real;
    CountingGrabber grabber(real);
    CaptureService service(grabber);

    const ScreenRect empty[] = {
        { 10, 10, 10, 500 }, // 0 x N
        { 10, 10, 500, 10 }, // N x 0
        { 10, 10, 10.4, 500 }, // rounds to 0 columns
        { 10, 10, 500, 10.49 }, // rounds to 0 rows
        { 500, 10, 10, 400 }, // negative width
    };
    for (const ScreenRect &rect : empty)
        EXPECT_FALSE(QCoro::waitFor(service.captureWindows(rect)))
            << rect.right << "," << rect.bottom;
    EXPECT_EQ(grabber.grabs, 0);
}

TEST(X11ScreenGrab, AreaBeyondTheScreenGivesNothing)
{
    ensureApp();
    X11ScreenGrabber grabber;
    CaptureService service(grabber);
    const QSize root = rootSize();
    ASSERT_FALSE(root.isEmpty());

    // X has no coordinates left of or above the root window: a monitor rectangle from there is
    // refused by the server rather than clipped.
    EXPECT_FALSE(QCoro::waitFor(service.captureWindows(ScreenRect { -1920, 0, 0, 1080 })));
    EXPECT_FALSE(QCoro::waitFor(service.captureWindows(ScreenRect { -10, 0, 100, 100 })));
    EXPECT_FALSE(QCoro::waitFor(service.captureWindows(
        ScreenRect { double(root.width() - 50), 0, double(root.width() + 50), 100 })));
}

TEST(X11ScreenGrab, WithoutRectangleGrabsThePrimaryScreenFromTheOrigin)
{
    ensureApp();
    PatternWindow pattern(0, 0, 256, 128);
    X11ScreenGrabber grabber;
    CaptureService service(grabber);

    const std::optional<QImage> image = QCoro::waitFor(service.captureWindows(std::nullopt));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), rootSize()); // the only monitor
    EXPECT_TRUE(showsPattern(image->copy(0, 0, 256, 128), { 0, 0 }));
    // Alpha is forced everywhere, not only where the pattern was drawn.
    for (int y = 0; y < image->height(); y += 7) {
        const auto *row = reinterpret_cast<const uint32_t *>(image->constScanLine(y));
        for (int x = 0; x < image->width(); x += 5)
            ASSERT_EQ(row[x] >> 24, 0xFFu) << x << "," << y;
    }
}

TEST(X11ScreenGrab, MonitorAtCursorIsTheWholeScreenOnOneMonitor)
{
    ensureApp();
    X11ScreenGrabber grabber;
    CaptureService service(grabber);
    const QSize root = rootSize();

    for (const QPoint at : { QPoint(0, 0), QPoint(root.width() / 2, root.height() / 3),
                             QPoint(root.width() - 1, root.height() - 1) }) {
        warpPointer(at.x(), at.y());
        const std::optional<ScreenRect> rect = service.monitorRectAtCursor();
        ASSERT_TRUE(rect) << at.x() << "," << at.y();
        EXPECT_EQ(*rect, (ScreenRect { 0, 0, double(root.width()), double(root.height()) }));
    }
}

TEST(X11ScreenGrabTwoMonitors, MonitorAtCursorFollowsThePointerAcrossMonitors)
{
    ensureApp();
    X11ScreenGrabber grabber;
    CaptureService service(grabber);
    ASSERT_EQ(rootSize(), QSize(3840, 1080));

    struct Case
    {
        QPoint pointer;
        ScreenRect monitor;
    };
    const Case cases[] = {
        { { 100, 100 }, { 0, 0, 1920, 1080 } },
        { { 1919, 1079 }, { 0, 0, 1920, 1080 } },
        { { 1920, 0 }, { 1920, 0, 3840, 1080 } },
        { { 3000, 540 }, { 1920, 0, 3840, 1080 } },
    };
    for (const Case &c : cases) {
        warpPointer(c.pointer.x(), c.pointer.y());
        EXPECT_EQ(service.monitorRectAtCursor(), std::optional<ScreenRect>(c.monitor))
            << c.pointer.x() << "," << c.pointer.y();
    }
}

TEST(X11ScreenGrabTwoMonitors, GrabOfTheSecondMonitorHasItsPixels)
{
    ensureApp();
    PatternWindow pattern(1920, 0, 1920, 1080);
    X11ScreenGrabber grabber;
    CaptureService service(grabber);
    warpPointer(2500, 500);

    const std::optional<ScreenRect> rect = service.monitorRectAtCursor();
    ASSERT_TRUE(rect);
    const std::optional<QImage> image = QCoro::waitFor(service.captureWindows(rect));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1920, 1080));
    EXPECT_TRUE(showsPattern(*image, { 1920, 0 }));
}

TEST(X11ScreenGrabTwoMonitors, WithoutRectangleGrabsThePrimaryMonitorOnly)
{
    // Neither monitor of this desktop is marked primary: the first one counts.
    ensureApp();
    PatternWindow pattern(0, 0, 3840, 1080);
    X11ScreenGrabber grabber;
    CaptureService service(grabber);
    const std::optional<QImage> image = QCoro::waitFor(service.captureWindows(std::nullopt));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1920, 1080));
    EXPECT_TRUE(showsPattern(*image, { 0, 0 }));
}
