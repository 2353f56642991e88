// The window manager plugin over a real top-level window on a real window manager (openbox):
// what the X server and the window manager report, not what Qt believes.
#include "plugins/window_manager/x11_window_manager.h"
#include "plugins/x11/xcb_util.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using pictarra::e2e::waitUntil;
using pictarra::e2e::XDisplay;
using pictarra::plugins::Brightness;
using pictarra::plugins::TitleBarStyle;
using pictarra::plugins::WindowListener;
using pictarra::plugins::WindowManager;
using pictarra::plugins::X11WindowManager;

namespace {

constexpr const char *kSkipTaskbar = "_NET_WM_STATE_SKIP_TASKBAR";

class CloseCounter final : public WindowListener
{
public:
    void onWindowClose() override { ++closes; }
    int closes = 0;
};

// Each test gets a fresh, hidden widget and a manager for it. The tests act through the manager
// and check the outcome over a second connection to the X server, which is why most checks poll
// instead of reading once.
class X11Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(pictarra::plugins::x11::connection(), nullptr)
            << "needs a QApplication on the xcb platform";
        host = std::make_unique<QWidget>();
        host->setWindowTitle(QStringLiteral("Pictarra"));
        wm = std::make_unique<X11WindowManager>(host.get());
    }
    void TearDown() override
    {
        // The manager was built on a plain pointer to the widget, so it has to go before the
        // widget does.
        wm.reset();
        host.reset();
        display.sync();
    }

    // Qt may replace the native window when flags change; QWidget::winId() can lag behind.
    xcb_window_t id()
    {
        // Called for its effect: it makes Qt create the native window, without which
        // windowHandle() could be null. The id itself is then read from the QWindow. Ask for it
        // anew each time instead of keeping it, since a replaced window has another id.
        host->winId();
        return xcb_window_t(host->windowHandle()->winId());
    }
    bool viewable() { return display.isViewable(id()); }
    bool hasState(const char *state) { return display.hasNetWmState(id(), state); }
    // The ASSERT ends only this helper. When the window never appears the failure is recorded, but
    // the calling test carries on with its next line.
    void showAndWait()
    {
        wm->show();
        ASSERT_TRUE(waitUntil([&] { return viewable(); }));
    }
    // Waiting for the unmap makes a following showAndWait() meaningful; otherwise it could be
    // satisfied by the window that is still on screen.
    void hideAndWait()
    {
        wm->hide();
        ASSERT_TRUE(waitUntil([&] { return !viewable(); }));
    }
    std::string property(const char *name)
    {
        xcb_connection_t *c = display.connection();
        // The length of 64 counts 32-bit units, so at most 256 bytes are read, and the 0 after the
        // connection means the property is not deleted. The null error pointer drops errors, which
        // then show up as a null reply.
        pictarra::e2e::XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, id(), display.atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr));
        if (!reply)
            return {};
        const auto *data = static_cast<const char *>(xcb_get_property_value(reply.get()));
        // The value carries no terminating zero, so its length has to be passed. A property that
        // is not set has length 0 and gives an empty string, the same result as a failed request.
        return std::string(data, size_t(xcb_get_property_value_length(reply.get())));
    }

    XDisplay display;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<WindowManager> wm;
};

} // namespace

TEST_F(X11Window, VisibilityIsTheServersMapState)
{
    EXPECT_FALSE(wm->isVisible());
    showAndWait();
    EXPECT_TRUE(wm->isVisible());

    wm->hide();
    EXPECT_FALSE(wm->isVisible()); // no event loop turn needed: the server already knows
    EXPECT_FALSE(viewable());

    showAndWait();
    // Unmapped behind Qt's back, by another client: only the server's answer is right.
    xcb_unmap_window(display.connection(), id());
    // xcb only queues the unmap request, so it has to reach the server before the state is asked
    // for.
    display.sync();
    // Qt still takes the widget for visible, so the false on the next line cannot have come from
    // Qt's own flag.
    EXPECT_TRUE(host->isVisible());
    EXPECT_FALSE(wm->isVisible());
}

TEST_F(X11Window, SkipTaskbarIsInNetWmStateAfterEveryShow)
{
    // Asked for while the window is not yet mapped, so the state has to be in place from the first
    // map on.
    wm->waitUntilReadyToShow({ QStringLiteral("Pictarra"), QSizeF(480, 460), true, true });
    showAndWait();
    EXPECT_TRUE(waitUntil([&] { return hasState(kSkipTaskbar); })) << "first show";

    // Window managers drop _NET_WM_STATE when a window is withdrawn. The state therefore has to be
    // set again for each show, and this round fails if it was set only once.
    hideAndWait();
    showAndWait();
    EXPECT_TRUE(waitUntil([&] { return hasState(kSkipTaskbar); })) << "shown again";

    wm->setSkipTaskbar(false); // while shown
    EXPECT_TRUE(waitUntil([&] { return !hasState(kSkipTaskbar); })) << "back in the taskbar";
    hideAndWait();
    showAndWait();
    // The state is absent right away, so a single check could pass before a late request put it
    // back. It has to stay absent for 300 ms.
    EXPECT_TRUE(pictarra::e2e::staysTrue([&] { return !hasState(kSkipTaskbar); },
                                         std::chrono::milliseconds(300)));

    wm->setSkipTaskbar(true);
    EXPECT_TRUE(waitUntil([&] { return hasState(kSkipTaskbar); })) << "out again while shown";
}

TEST_F(X11Window, ClosePreventionTellsListenersInsteadOfClosing)
{
    CloseCounter listener;
    wm->addListener(&listener);
    wm->setPreventClose(true);
    showAndWait();

    display.requestClose(id()); // as the title bar's close button does
    ASSERT_TRUE(waitUntil([&] { return listener.closes == 1; }));
    // The listener has heard of the request by now, so a window that is still mapped means the
    // close was really held back.
    EXPECT_TRUE(viewable());

    // With the listener gone and prevention off, the same request must take the window away, while
    // the count stays at the 1 from before.
    wm->removeListener(&listener);
    wm->setPreventClose(false);
    display.requestClose(id());
    EXPECT_TRUE(waitUntil([&] { return !viewable(); }));
    EXPECT_EQ(listener.closes, 1);
}

TEST_F(X11Window, ReadyToShowSizesTitlesAndCentresWithoutShowing)
{
    // The window is centred on the screen under the pointer, so the pointer gets a known place
    // first and the test waits until the server reports it there.
    display.movePointer({ 200, 200 });
    ASSERT_TRUE(waitUntil([&] { return display.pointer() == QPoint(200, 200); }));
    wm->waitUntilReadyToShow({ QStringLiteral("Pictarra"), QSizeF(480, 460), true, true });
    EXPECT_FALSE(wm->isVisible());
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Pictarra"));

    const QRect area = QGuiApplication::screenAt(QCursor::pos())->availableGeometry();
    const QRectF bounds = wm->bounds();
    EXPECT_EQ(bounds.size(), QSizeF(480, 460));
    // QRect and QRectF compute centres differently. On an area 1280 wide starting at 0, a window
    // of 480 starts at 400 and its QRectF centre is 640, while the integer centre of the area is
    // (0 + 1279) / 2 = 639. Hence the tolerance of 1.
    EXPECT_NEAR(bounds.center().x(), area.center().x(), 1.0);
    EXPECT_NEAR(bounds.center().y(), area.center().y(), 1.0);
}

TEST_F(X11Window, BrightnessSetsTheGtkThemeVariant)
{
    // Our requests and the test's reads travel on different connections: wait for the server.
    wm->setBrightness(Brightness::dark);
    EXPECT_TRUE(waitUntil([&] { return property("_GTK_THEME_VARIANT") == "dark"; }));
    // The variant is first set on a window that was never mapped and then changed on a shown one,
    // so both cases are covered.
    showAndWait();
    wm->setBrightness(Brightness::light);
    EXPECT_TRUE(waitUntil([&] { return property("_GTK_THEME_VARIANT") == "light"; }));
}

TEST_F(X11Window, AlwaysOnTopAndTitleBarFollowTheRequestsKeepingOurProperties)
{
    // Set before the changes below, which may make Qt replace the native window; the end of the
    // test looks for both on whatever window is there then.
    wm->setSkipTaskbar(true);
    wm->setBrightness(Brightness::dark);
    showAndWait();
    wm->setAlwaysOnTop(true);
    // viewable() is part of the condition because a replaced window is off screen for a moment.
    // Each poll asks for the id again and so follows the replacement.
    EXPECT_TRUE(waitUntil([&] { return viewable() && hasState("_NET_WM_STATE_ABOVE"); }));
    wm->setAlwaysOnTop(false);
    EXPECT_TRUE(waitUntil([&] { return viewable() && !hasState("_NET_WM_STATE_ABOVE"); }));

    // The window manager's frame adds a title bar; hidden, the frame is the client area.
    ASSERT_TRUE(waitUntil([&] { return display.frameGeometry(id()) != display.geometry(id()); }));
    wm->setTitleBarStyle(TitleBarStyle::hidden, false);
    EXPECT_TRUE(waitUntil(
        [&] { return viewable() && display.frameGeometry(id()) == display.geometry(id()); }));
    wm->setTitleBarStyle(TitleBarStyle::normal, true);
    // Comparing heights instead of mere inequality shows that the title bar is back, and not just
    // a border at the sides.
    EXPECT_TRUE(waitUntil([&] {
        return viewable() && display.frameGeometry(id()).height() > display.geometry(id()).height();
    }));

    // Whatever native window Qt ended up with still carries what we set on the old one.
    EXPECT_TRUE(waitUntil([&] { return hasState(kSkipTaskbar); }));
    EXPECT_EQ(property("_GTK_THEME_VARIANT"), "dark");
}

TEST_F(X11Window, BackgroundColourFillsTheWindow)
{
    // Colour, bounds and style are all given before the first show. Without a title bar the
    // grabbed area contains nothing but the client area.
    wm->setBackgroundColor(QColor(0x12, 0x34, 0x56));
    wm->setBounds(QRectF(300, 200, 200, 100));
    wm->setTitleBarStyle(TitleBarStyle::hidden, false);
    showAndWait();
    EXPECT_TRUE(waitUntil([&] {
        const QRect at = display.geometry(id());
        // The inset of 10 turns the 200x100 window into a 180x80 grab. Its pixel (5, 5) is (15,
        // 15) in the window and (175, 75) is (185, 85), so opposite corners are sampled clear of
        // the edges.
        const QImage pixels = display.grab(at.adjusted(10, 10, -10, -10));
        return !pixels.isNull() && pixels.pixel(5, 5) == qRgb(0x12, 0x34, 0x56) &&
            pixels.pixel(pixels.width() - 5, pixels.height() - 5) == qRgb(0x12, 0x34, 0x56);
    }));
}

TEST_F(X11Window, DevicePixelRatioIsTheScreens)
{
    EXPECT_DOUBLE_EQ(wm->devicePixelRatio(), QGuiApplication::primaryScreen()->devicePixelRatio());
}

TEST_F(X11Window, TwoMonitorsFullScreenCoversTheMonitorOfTheBounds)
{
    const std::vector<QRect> monitors = display.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    // All conditions have to hold in the same poll: the plugin's answer, the window manager's
    // state, and frame and client area both equal to the monitor. The values in the failure
    // message are read again after the wait and may differ from the last poll.
    auto covers = [&](const QRect &monitor) -> ::testing::AssertionResult {
        if (waitUntil([&] {
                return viewable() && wm->isFullScreen() && hasState("_NET_WM_STATE_FULLSCREEN") &&
                    display.frameGeometry(id()) == monitor && display.geometry(id()) == monitor;
            })) {
            return ::testing::AssertionSuccess();
        }
        const QRect frame = display.frameGeometry(id());
        const QRect client = display.geometry(id());
        return ::testing::AssertionFailure()
            << "viewable " << viewable() << ", full screen " << wm->isFullScreen() << " / "
            << hasState("_NET_WM_STATE_FULLSCREEN") << ", frame " << frame.x() << "," << frame.y()
            << " " << frame.width() << "x" << frame.height() << ", client " << client.x() << ","
            << client.y() << " " << client.width() << "x" << client.height();
    };
    // The bounds select the monitor and full screen then fills it. From the second cover on, the
    // window may already be full screen when its bounds change, and it must still move.
    auto coverWhileShown = [&](const QRect &monitor) {
        wm->setTitleBarStyle(TitleBarStyle::hidden, false);
        wm->setBounds(QRectF(monitor));
        wm->setFullScreen(true);
    };

    // Prepared while hidden, then shown and moved over the other monitor while shown.
    wm->setTitleBarStyle(TitleBarStyle::hidden, false);
    wm->setFullScreen(true);
    showAndWait();
    EXPECT_TRUE(covers(monitors[0])) << "prepared cover";
    coverWhileShown(monitors[1]);
    EXPECT_TRUE(covers(monitors[1])) << "moved to the second monitor";

    // Hidden and shown again at once: the cover comes back where it was.
    wm->hide();
    wm->show();
    EXPECT_TRUE(covers(monitors[1])) << "shown again right after hiding";

    hideAndWait();
    // Plain show() on purpose: the cover is requested while the window may still be on its way to
    // the screen.
    wm->show();
    coverWhileShown(monitors[0]);
    EXPECT_TRUE(covers(monitors[0])) << "moved back to the first monitor";

    hideAndWait();
    showAndWait();
    EXPECT_TRUE(covers(monitors[0])) << "shown again";

    // Back to a normal window the way the program does it: chrome restored, hidden, placed,
    // shown.
    wm->setFullScreen(false);
    wm->setTitleBarStyle(TitleBarStyle::normal, true);
    hideAndWait();
    // The offset of 100 leaves room for the frame, which has to lie within the second monitor
    // together with its title bar. The size applies to the client area only, so that is what is
    // compared with 480x460.
    wm->setBounds(QRectF(monitors[1].topLeft() + QPoint(100, 100), QSizeF(480, 460)));
    showAndWait();
    EXPECT_TRUE(waitUntil([&] {
        return !wm->isFullScreen() && display.geometry(id()).size() == QSize(480, 460) &&
            monitors[1].contains(display.frameGeometry(id()));
    })) << "a normal window again: frame "
        << display.frameGeometry(id()).x() << "," << display.frameGeometry(id()).y() << " "
        << display.frameGeometry(id()).width() << "x" << display.frameGeometry(id()).height()
        << " full screen " << wm->isFullScreen();
}

TEST_F(X11Window, TwoMonitorsCentresOnTheMonitorUnderThePointer)
{
    const std::vector<QRect> monitors = display.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    for (const QRect &monitor : monitors) {
        const QPoint inside = monitor.topLeft() + QPoint(300, 300);
        display.movePointer(inside);
        // The pointer was moved over the test's connection, so wait until Qt reports the new place
        // too.
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == inside; }));
        // Size before centring: the centred position depends on the size, and a later resize would
        // shift the middle.
        wm->setSize(QSizeF(720, 640));
        wm->centerOnCursorScreen();
        showAndWait();
        const QRect area = QGuiApplication::screenAt(inside)->availableGeometry();
        // Makes sure that the area compared against belongs to the monitor of this round.
        EXPECT_TRUE(monitor.contains(area));
        EXPECT_TRUE(waitUntil([&] {
            const QRect at = display.geometry(id());
            return at.size() == QSize(720, 640) &&
                std::abs(at.center().x() - area.center().x()) <= 1 &&
                std::abs(at.center().y() - area.center().y()) <= 1;
        })) << "monitor at "
            << monitor.x();
        // Hidden again so that the next round also places a window that is off screen, and its
        // showAndWait() waits for a new map.
        hideAndWait();
    }
}

TEST_F(X11Window, ThreeMonitorsAtDoubleScaleACoverGoesOnTheMonitorItIsTold)
{
    // This test needs a desktop of its own: three monitors and a Qt scale of 2. The X server's
    // rectangles are in physical pixels, so Qt's logical coordinates are half of them.
    const std::vector<QRect> monitors = display.monitors();
    ASSERT_EQ(monitors.size(), 3u);
    wm->setTitleBarStyle(TitleBarStyle::hidden, false);
    // Last to first: each move is to a monitor whose halved origin is another one's.
    for (int i = 2; i >= 0; --i) {
        SCOPED_TRACE(i);
        const pictarra::plugins::MonitorGeometry monitor = wm->monitorGeometry(monitors[size_t(i)]);
        EXPECT_EQ(monitor.physicalRect(), monitors[size_t(i)]);
        EXPECT_DOUBLE_EQ(monitor.scale(), 2.0);
        // A logical position alone can be ambiguous. With monitors 1280 pixels wide in a row, the
        // third starts at 2560, which halves to 1280, the physical start of the second. So the
        // manager is given the monitor itself.
        wm->setCoverMonitor(monitor);
        wm->setFullScreen(true);
        // True only until the window has been mapped once; the later rounds move the cover while
        // it is shown.
        if (!viewable())
            showAndWait();
        EXPECT_TRUE(waitUntil([&] {
            return display.frameGeometry(id()) == monitors[size_t(i)] &&
                display.geometry(id()) == monitors[size_t(i)];
        })) << "frame "
            << display.frameGeometry(id()).x() << "," << display.frameGeometry(id()).y();
    }
}
