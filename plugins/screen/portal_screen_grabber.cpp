/*
 * Takes screenshots by asking the desktop portal over D-Bus for a picture of the whole layout,
 * then cuts monitors out of the file it names. Both asynchronous grabs first copy the screen
 * geometry, await one portal request, and hand the file path to a worker thread that decodes, cuts
 * and makes the pixels opaque. Failures travel back as a reason string beside an empty result. The
 * grabber may be destroyed during any wait, so each coroutine checks a guarded pointer to it after
 * resuming, before going on.
 */
#include "plugins/screen/portal_screen_grabber.h"

#include "plugins/screen/portal_picture.h"
#include "plugins/screen/portal_request.h"

#include <QCoroDBusPendingCall>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCursor>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <vector>

namespace pictarra::plugins {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

// A screen as the rest of the program names monitors: its logical corner, its physical size.
QRect monitorRect(const QScreen *screen)
{
    const QRect logical = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    // Only the size is scaled, not the corner: a 1920x1080 logical screen at (1920, 0) with ratio
    // 1.5 becomes 2880x1620, still at (1920, 0).
    return QRect(logical.topLeft(),
                 QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

// An exact match has to be tried on every screen before the centre test, because unscaled corners
// with scaled sizes let rectangles overlap. With a ratio 2 screen of 1920x1080 logical at (0, 0)
// and a ratio 1 screen at (1920, 0), the second one's centre (2879, 539) also lies inside the
// first one's 3840x2160 rectangle. Null when neither test finds a screen.
QScreen *screenFor(const QRect &area)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (monitorRect(screen) == area)
            return screen;
    }
    for (QScreen *screen : screens) {
        if (monitorRect(screen).contains(area.center()))
            return screen;
    }
    return nullptr;
}

// The union of the screens in logical coordinates, unlike monitorRect(): two 1920x1080 logical
// screens side by side give 3840x1080 whatever their ratios. Starting from a null rectangle adds
// nothing to the union.
QRect layoutBounds()
{
    QRect bounds;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        bounds |= screen->geometry();
    return bounds;
}

QString timeoutReason(std::chrono::milliseconds timeout)
{
    // Dividing as a double keeps fractions: 10000 ms reads as "10", 2500 ms as "2.5".
    return QStringLiteral("the desktop did not answer within %1 seconds")
        .arg(QString::number(double(timeout.count()) / 1000.0));
}

QString callErrorReason(const QDBusMessage &reply, std::chrono::milliseconds timeout)
{
    const QDBusError::ErrorType type = QDBusError(reply).type();
    // The first group means nobody implements the interface, the second that the call itself ran
    // out of time; other errors pass on the portal's own message.
    switch (type) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        return QStringLiteral("this desktop offers no screenshot portal");
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return timeoutReason(timeout);
    case QDBusError::Disconnected:
        return QStringLiteral("there is no session bus to reach the desktop through");
    default:
        return QStringLiteral("the screenshot portal failed (%1)").arg(reply.errorMessage());
    }
}

// The picture has an alpha channel for the space between monitors, but a monitor's own part is
// opaque. Made plain 32-bit RGB here, on the worker thread, the covers draw it by copying rather
// than blending every pixel of it on each paint. Every padding byte is 0xFF afterwards (Qt's
// decoders and conversions to RGB32 write it so), which the grab results promise.
void makeOpaque(QImage &image)
{
    if (image.format() != QImage::Format_ARGB32) {
        image.convertTo(QImage::Format_RGB32);
        return;
    }
    // For ARGB32 only the top byte has to change, so 0x00336699 becomes 0xFF336699 in place. The
    // format can then be relabelled without touching the pixels again, as both formats are 32 bits
    // wide.
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

// Carries either the pixels or the reason there are none; the caller tells them apart by whether
// the image is null.
struct Slice
{
    QImage image;
    QString error;
};

// Runs on a worker thread: a 4K picture takes longer to decode than a frame lasts.
Slice readMonitor(const QString &path, const QRect &layout, const QRect &monitor, double scale)
{
    PortalPicture picture { QImage(), layout };
    if (!picture.picture.load(path))
        return { {}, QStringLiteral("the desktop's picture could not be read") };
    QImage pixels = picture.monitorPixels(monitor, scale);
    if (pixels.isNull())
        return { {}, QStringLiteral("the desktop's picture does not show this monitor") };
    // Let go of the picture first, so that a monitor that fills it is changed without a copy.
    picture.picture = QImage();
    makeOpaque(pixels);
    return { std::move(pixels), {} };
}

// What a worker needs to know of a screen, copied so that it touches no QScreen: `logical` and
// `scale` choose the pixels, `rect` labels the result.
struct Monitor
{
    QRect rect; // the program's convention
    QRect logical;
    double scale;
};

// The same for every monitor, from one decode of the picture.
EveryMonitorResult readEveryMonitor(const QString &path, const QRect &layout,
                                    const std::vector<Monitor> &monitors)
{
    PortalPicture picture { QImage(), layout };
    if (!picture.picture.load(path))
        return { {}, QStringLiteral("the desktop's picture could not be read") };
    EveryMonitorResult result;
    for (const Monitor &monitor : monitors) {
        QImage pixels = picture.monitorPixels(monitor.logical, monitor.scale);
        // One monitor that cannot be cut out fails the whole grab, and the pictures already cut
        // are dropped.
        if (pixels.isNull())
            return { {}, QStringLiteral("the desktop's picture does not show this monitor") };
        result.monitors.push_back({ monitor.rect, std::move(pixels) });
    }
    // Released only after the last cut, and before the loop below writes to the pixels, for the
    // same reason as in readMonitor().
    picture.picture = QImage();
    for (MonitorPicture &cut : result.monitors) {
        makeOpaque(cut.image);
        cut.opaque = true;
    }
    return result;
}

} // namespace

PortalScreenGrabber::PortalScreenGrabber(QDBusConnection bus, std::chrono::milliseconds timeout)
    : m_bus(std::move(bus))
    , m_timeout(timeout)
{ }

void PortalScreenGrabber::setParentWindow(std::function<QString()> parentWindow)
{
    m_parentWindow = std::move(parentWindow);
}

bool PortalScreenGrabber::ensureAccess()
{
    // The desktop asks the user itself when it wants to, and remembers the answer: the request
    // is the question.
    return true;
}

std::optional<ScreenRect> PortalScreenGrabber::monitorRectAtCursor()
{
    // Looks up the logical position, so it needs no scaling; it finds no screen when the point
    // lies in a gap between monitors.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect rect = monitorRect(screen);
    // QRect's right() and bottom() name the last pixel inside, while ScreenRect's edges are
    // exclusive: a 1920 wide monitor at 0 has right() 1919 and gets 1920 here.
    return ScreenRect { double(rect.left()), double(rect.top()), double(rect.right() + 1),
                        double(rect.bottom() + 1) };
}

QRect PortalScreenGrabber::primaryMonitorRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? monitorRect(screen) : QRect();
}

std::optional<QImage> PortalScreenGrabber::grab(const QRect &)
{
    return std::nullopt;
}

QString PortalScreenGrabber::reasonFor(uint response)
{
    // Expects a non-zero code; requestPicture() handles success itself.
    return response == 1 ? QStringLiteral("the request was declined")
                         : QStringLiteral("the desktop refused the request");
}

QCoro::Task<PortalScreenGrabber::Answer> PortalScreenGrabber::requestPicture()
{
    QPointer self(this);
    // Unique for the whole connection, not just this grabber: a portal keeps a request's path for
    // a while after answering and refuses a new request on the same one.
    static quint64 requests = 0;
    const QString token = QStringLiteral("pictarra%1").arg(++requests);
    // Owned by the coroutine's frame, so it goes on listening across both waits and is freed on
    // whichever return is taken.
    auto request = std::make_unique<PortalRequest>(m_bus, token, m_timeout);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Screenshot"));
    const QString parent = m_parentWindow ? m_parentWindow() : QString();
    call << parent
         << QVariantMap { { QStringLiteral("handle_token"), token },
                          { QStringLiteral("interactive"), false } };
    // The reply to this call brings only the request's handle; the picture's location comes later,
    // through the Response signal.
    QDBusPendingCall pending = m_bus.asyncCall(call, int(m_timeout.count()));
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return Answer {};
    if (reply.type() != QDBusMessage::ReplyMessage) {
        request->abandon();
        co_return Answer { {}, callErrorReason(reply, m_timeout) };
    }
    request->follow(reply.arguments().value(0).value<QDBusObjectPath>());
    // The answer or the deadline may have come while the reply was awaited. Waiting then for a
    // signal already sent would hang the grab.
    if (!request->isFinished()) {
        auto answer = qCoro(request.get(), &PortalRequest::finished);
        co_await answer;
        if (!self)
            co_return Answer {};
    }
    const std::optional<uint> response = request->response();
    if (!response)
        co_return Answer { {}, timeoutReason(m_timeout) };
    if (*response != 0)
        co_return Answer { {}, reasonFor(*response) };
    const QUrl uri(request->results().value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        co_return Answer { {},
                           QStringLiteral("the desktop gave no picture it could be read from") };
    co_return Answer { uri.toLocalFile(), {} };
}

QCoro::Task<GrabResult> PortalScreenGrabber::grabLater(QRect area)
{
    QPointer self(this);
    const QScreen *screen = screenFor(area);
    if (!screen)
        co_return GrabResult { std::nullopt, QStringLiteral("no monitor shows that area") };
    // Read before the first wait: the screen may be unplugged and its QScreen deleted while the
    // desktop is answering.
    const QRect monitor = screen->geometry();
    const double scale = screen->devicePixelRatio();
    const QRect layout = layoutBounds();

    const Answer answer = co_await requestPicture();
    if (!self)
        co_return GrabResult {};
    if (answer.path.isEmpty())
        co_return GrabResult { std::nullopt, answer.error };

    QFuture<Slice> reading = QtConcurrent::run(readMonitor, answer.path, layout, monitor, scale);
    Slice slice = co_await reading;
    if (!self)
        co_return GrabResult {};
    if (slice.image.isNull())
        co_return GrabResult { std::nullopt, slice.error };
    co_return GrabResult { std::move(slice.image), {}, true };
}

bool PortalScreenGrabber::freezesEveryMonitor() const
{
    return QGuiApplication::screens().size() > 1;
}

QCoro::Task<EveryMonitorResult> PortalScreenGrabber::grabEveryMonitor()
{
    QPointer self(this);
    std::vector<Monitor> monitors;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Taken before the request, like the layout below, so that the cuts do not depend on QScreen
    // objects still existing afterwards.
    for (const QScreen *screen : screens)
        monitors.push_back({ monitorRect(screen), screen->geometry(), screen->devicePixelRatio() });
    const QRect layout = layoutBounds();

    const Answer answer = co_await requestPicture();
    if (!self)
        co_return EveryMonitorResult {};
    if (answer.path.isEmpty())
        co_return EveryMonitorResult { {}, answer.error };

    QFuture<EveryMonitorResult> reading =
        QtConcurrent::run(readEveryMonitor, answer.path, layout, std::move(monitors));
    EveryMonitorResult result = co_await reading;
    if (!self)
        co_return EveryMonitorResult {};
    // A reading failure needs no case of its own here, since the worker's result already carries
    // the reason and no monitors.
    co_return result;
}

} // namespace pictarra::plugins
