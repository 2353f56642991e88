#include "app/services/capture_service.h"

#include <cmath>
#include <cstring>

namespace pictarra::app {

namespace {

int roundHalfAway(double value)
{
    return static_cast<int>(std::round(value));
}

// Sets the padding byte of `count` pixels. A monitor's worth lies on the way from the shortcut to
// the cover (8 million pixels at 4K): sixteen pixels a step, which g++ does not do at -O2 on its
// own, take well under half the time of one at a time.
void orAlpha(quint32 *pixel, qsizetype count)
{
    using Lanes = quint32 __attribute__((vector_size(16)));
    constexpr Lanes alpha = { 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u };
    qsizetype i = 0;
    for (; i + 16 <= count; i += 16) {
        Lanes lanes[4];
        std::memcpy(lanes, pixel + i, sizeof lanes);
        for (Lanes &l : lanes)
            l |= alpha;
        std::memcpy(pixel + i, lanes, sizeof lanes);
    }
    for (; i < count; ++i)
        pixel[i] |= 0xFF000000u;
}

// The server leaves the padding byte of 32-bit pixels undefined (usually 0); the editor and the
// final PNG treat the image as opaque, so make that true of the bytes too.
void forceOpaque(QImage &image)
{
    if (image.bytesPerLine() == qsizetype(image.width()) * 4) {
        orAlpha(reinterpret_cast<quint32 *>(image.bits()),
                qsizetype(image.width()) * image.height());
        return;
    }
    for (int y = 0; y < image.height(); ++y)
        orAlpha(reinterpret_cast<quint32 *>(image.scanLine(y)), image.width());
}

// The editor and the final PNG take the picture as opaque 32-bit pixels. A picture its grabber
// already made so is left alone: at 4K the pass over it is time the user waits for the cover.
void makeOpaqueRgb32(QImage &image, bool opaque)
{
    if (opaque && image.format() == QImage::Format_RGB32)
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_RGB32);
    forceOpaque(image);
}

} // namespace

CaptureService::CaptureService(plugins::ScreenGrabber &grabber)
    : m_grabber(grabber)
{ }

QCoro::Task<bool> CaptureService::ensureScreenCaptureAccess()
{
    co_return m_grabber.ensureAccess();
}

std::optional<plugins::ScreenRect> CaptureService::monitorRectAtCursor()
{
    return m_grabber.monitorRectAtCursor();
}

QRect CaptureService::grabArea(const plugins::ScreenRect &rect)
{
    return QRect(roundHalfAway(rect.left), roundHalfAway(rect.top),
                 roundHalfAway(rect.right - rect.left), roundHalfAway(rect.bottom - rect.top));
}

void CaptureService::prepareCapture()
{
    const std::optional<plugins::ScreenRect> rect = m_grabber.monitorRectAtCursor();
    const QRect area = rect ? grabArea(*rect) : m_grabber.primaryMonitorRect();
    if (area.width() >= 1 && area.height() >= 1)
        m_grabber.prepare(area);
}

bool CaptureService::freezesEveryMonitor() const
{
    return m_grabber.freezesEveryMonitor();
}

QCoro::Task<std::optional<std::vector<FrozenMonitor>>> CaptureService::captureEveryMonitor()
{
    m_lastError.clear();
    auto grabbing = m_grabber.grabEveryMonitor();
    plugins::EveryMonitorResult grabbed = co_await grabbing;
    if (grabbed.monitors.empty()) {
        m_lastError = grabbed.error;
        co_return std::nullopt;
    }
    std::vector<FrozenMonitor> frozen;
    for (plugins::MonitorPicture &picture : grabbed.monitors) {
        makeOpaqueRgb32(picture.image, picture.opaque);
        const QRect r = picture.monitor;
        frozen.push_back({ plugins::ScreenRect { double(r.left()), double(r.top()),
                                                 double(r.right() + 1), double(r.bottom() + 1) },
                           std::move(picture.image) });
    }
    co_return frozen;
}

QCoro::Task<std::optional<QImage>>
CaptureService::captureWindows(std::optional<plugins::ScreenRect> rect)
{
    m_lastError.clear();
    const QRect area = rect ? grabArea(*rect) : m_grabber.primaryMonitorRect();
    if (area.width() < 1 || area.height() < 1)
        co_return std::nullopt;

    auto grabbing = m_grabber.grabLater(area);
    plugins::GrabResult grabbed = co_await grabbing;
    std::optional<QImage> &image = grabbed.image;
    if (!image || image->isNull()) {
        m_lastError = grabbed.error;
        co_return std::nullopt;
    }
    makeOpaqueRgb32(*image, grabbed.opaque);
    co_return image;
}

} // namespace pictarra::app
