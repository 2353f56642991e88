// The Screenshot portal back end against the desktop's real portal, and against portals that
// give no picture.
#include "plugins/screen/portal_screen_grabber.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/wayland/fake_screenshot_portal.h"
#include "tests/e2e/wayland/wayland_desktop.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <optional>

#include <gtest/gtest.h>

using namespace pictarra;
using namespace pictarra::e2e;
using plugins::GrabResult;
using plugins::PortalScreenGrabber;

namespace {

QRect monitorRect(const QScreen *screen)
{
    return QRect(screen->geometry().topLeft(),
                 screen->geometry().size() * screen->devicePixelRatio());
}

struct Difference
{
    int differing = 0;
    int worst = 0;
};

Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int diff =
                std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                           std::abs(qBlue(p) - qBlue(q)) });
            d.differing += diff != 0;
            d.worst = std::max(d.worst, diff);
        }
    }
    return d;
}

// The first pixel whose padding byte is not 0xFF, read from the bytes themselves (pixel() would
// report every RGB32 pixel as opaque).
std::optional<QPoint> firstNotOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] >> 24 != 0xFF)
                return QPoint(x, y);
    }
    return std::nullopt;
}

} // namespace

// Two outputs, the second at scale 2: the portal's one picture enlarges the first.
TEST(WaylandTwoOutputsPortal, EachOutputComesBackAtItsOwnPhysicalPixels)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    for (QScreen *screen : screens) {
        const QSize physical = monitorRect(screen).size();
        ASSERT_TRUE(
            setBackground(screen->name(), noisePicture(physical, quint32(physical.width()))));
    }
    // swaybg draws a moment after sway says yes.
    ASSERT_TRUE(waitUntil([&] {
        for (QScreen *screen : screens)
            if (grimOutput(screen->name()).pixel(10, 10) == qRgb(0x33, 0x66, 0x99))
                return false;
        return true;
    }));

    for (QScreen *screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        // A grabber each: requests stay apart even so.
        PortalScreenGrabber grabber;
        const QImage truth = grimOutput(screen->name());
        const GrabResult result = QCoro::waitFor(grabber.grabLater(monitorRect(screen)));
        ASSERT_TRUE(result.image.has_value()) << result.error.toStdString();
        // Opaque as promised, so that nobody goes over it again on the UI thread.
        ASSERT_TRUE(result.opaque);
        ASSERT_EQ(result.image->format(), QImage::Format_RGB32);
        const std::optional<QPoint> see = firstNotOpaque(*result.image);
        EXPECT_FALSE(see) << "see-through at (" << see->x() << ", " << see->y() << ")";
        const QImage got = result.image->convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), truth.size());
        const Difference d = compare(got, truth);
        if (screen->devicePixelRatio() == 2.0) {
            // At the picture's own scale: 1:1.
            EXPECT_EQ(d.differing, 0);
        } else {
            // Enlarged by the desktop and taken back: a level off here and there, never a blur.
            EXPECT_LE(d.worst, 1);
            EXPECT_LE(d.differing, got.width() * got.height() / 3);
        }
    }
}

// Portals that give no picture, each on a bus of the test's own.
TEST(WaylandPortal, RefusedMissingAndSilentPortalsSayWhy)
{
    QString address;
    const std::unique_ptr<ChildProcess> bus = startPrivateBus("fake-portal-bus", address);
    ASSERT_TRUE(bus);
    QDBusConnection portalSide = QDBusConnection::connectToBus(address, "fake-portal");
    ASSERT_TRUE(waitUntil([&] {
        if (portalSide.isConnected())
            return true;
        QDBusConnection::disconnectFromBus("fake-portal");
        portalSide = QDBusConnection::connectToBus(address, "fake-portal");
        return portalSide.isConnected();
    }));
    QDBusConnection clientSide = QDBusConnection::connectToBus(address, "portal-client");
    ASSERT_TRUE(clientSide.isConnected());
    const QRect monitor = monitorRect(QGuiApplication::primaryScreen());

    {
        PortalScreenGrabber grabber(clientSide, std::chrono::milliseconds(1500));
        const GrabResult none = QCoro::waitFor(grabber.grabLater(monitor));
        EXPECT_FALSE(none.image);
        EXPECT_EQ(none.error, "this desktop offers no screenshot portal");
    }
    struct Case
    {
        int response;
        const char *reason;
    };
    const Case cases[] = {
        { 2, "the desktop refused the request" },
        { 1, "the request was declined" },
        { -1, "the desktop did not answer within 1.5 seconds" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        FakeScreenshotPortal portal(portalSide, c.response);
        ASSERT_TRUE(portal.registerOn());
        PortalScreenGrabber grabber(clientSide, std::chrono::milliseconds(1500));
        const GrabResult result = QCoro::waitFor(grabber.grabLater(monitor));
        EXPECT_FALSE(result.image);
        EXPECT_EQ(result.error, c.reason);
        EXPECT_EQ(portal.requests(), 1);
        EXPECT_EQ(portal.lastOptions().value("interactive"), QVariant(false));
        EXPECT_TRUE(portal.lastOptions().value("handle_token").toString().startsWith("pictarra"));
        portalSide.unregisterService("org.freedesktop.portal.Desktop");
        portalSide.unregisterObject("/org/freedesktop/portal/desktop");
    }
    QDBusConnection::disconnectFromBus("portal-client");
    QDBusConnection::disconnectFromBus("fake-portal");
}
