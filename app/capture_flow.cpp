// The capture flow of the home controller: from the tray to a frozen monitor and back.
#include "app/home_state.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/recording_available.h"
#include "app/services/capture_service.h"
#include "app/services/window_focus.h"

#include <QCoroTimer>
#include <chrono>

namespace pictarra::app {

using namespace std::chrono_literals;

QCoro::Task<> FramewellHomeState::captureRegion(bool overlay, bool record)
{
    QPointer self(this);
    // The quick overlay hands its frozen picture over to the editor without a new grab.
    if (m_fields.view == View::overlay && m_fields.capturedImage && !overlay) {
        if (!recordingAvailable && record)
            co_return;
        m_fields.recordMode = record;
        m_fields.view = View::capture;
        rebuild();
        co_return;
    }
    if (m_fields.capturing || m_fields.view == View::capture || m_fields.view == View::recording ||
        m_fields.view == View::overlay)
        co_return;
    if (!recordingAvailable && (record || overlay))
        co_return;

    m_fields.capturing = true;
    try {
        const bool access = co_await m_deps.captureService->ensureScreenCaptureAccess();
        if (!self)
            co_return;
        if (!access) {
            m_fields.capturing = false;
            co_return;
        }
        const std::optional<plugins::ScreenRect> rect =
            m_deps.captureService->monitorRectAtCursor();

        // Hiding completes asynchronously on the display server: the grab must not see our own
        // window, but the wait is bounded.
        if (windowManager().isVisible()) {
            hideWindow();
            for (int poll = 0; poll < 6; ++poll) {
                if (!windowManager().isVisible())
                    break;
                co_await QCoro::sleepFor(25ms);
                if (!self)
                    co_return;
            }
            co_await QCoro::sleepFor(80ms);
            if (!self)
                co_return;
        }

        std::optional<QImage> image = co_await m_deps.captureService->captureWindows(rect);
        if (!self)
            co_return;
        if (!image) {
            m_fields.capturing = false;
            const QString reason = m_deps.captureService->lastError();
            if (!reason.isEmpty())
                runDetached(showCaptureFailure(reason), stepFailed("the capture failure message"));
            co_return;
        }

        m_fields.capturedImage = std::move(image);
        m_fields.recordMode = record;
        m_fields.view = overlay ? View::overlay : View::capture;
        rebuild();

        showCover(rect);
        m_fields.capturing = false;
    } catch (...) {
        if (self)
            m_fields.capturing = false;
        throw;
    }
}

void FramewellHomeState::showCover(const std::optional<plugins::ScreenRect> &rect)
{
    windowManager().setSkipTaskbar(false);
    if (!m_fields.overlayPrewarmed || (rect && rect != m_fields.coverRect)) {
        m_fields.overlayPrewarmed = false;
        showWindow();
        windowManager().focus();
        windowManager().setTitleBarStyle(plugins::TitleBarStyle::hidden, false);
        // The window manager is told the monitor itself: a physical origin divided by the
        // scale can be another monitor's origin.
        m_fields.coverMonitor.reset();
        if (rect) {
            m_fields.coverMonitor = windowManager().monitorGeometry(CaptureService::grabArea(*rect));
            windowManager().setCoverMonitor(*m_fields.coverMonitor);
        }
        coverScreen();
        m_fields.coverRect = rect;
    } else {
        m_fields.overlayPrewarmed = false;
        showWindow();
        windowManager().focus();
    }
}

QCoro::Task<> FramewellHomeState::showCaptureFailure(QString reason)
{
    if (!m_fields.windowShown)
        openWindow(View::home);
    const ModalDialog::Content content { QStringLiteral("Screen not captured"),
                                         QStringLiteral("Couldn't capture the screen: ") + reason,
                                         QString(), QStringLiteral("OK") };
    auto dialog = showModalDialog(this, content);
    co_await dialog;
}

void FramewellHomeState::coverScreen()
{
    windowManager().setFullScreen(true);
}

QCoro::Task<> FramewellHomeState::captureFromTray()
{
    QPointer self(this);
    dismissTrayFlyout();
    co_await QCoro::sleepFor(180ms);
    if (!self)
        co_return;
    co_await captureRegion();
}

void FramewellHomeState::closeCapture()
{
    discardCapture();
    m_fields.view = View::home;
    rebuild();
    windowManager().setSkipTaskbar(true);
    hideWindow();
    m_fields.overlayPrewarmed = true;
}

void FramewellHomeState::discardCapture()
{
    m_fields.capturedImage.reset();
}

void FramewellHomeState::prewarmOverlay()
{
    if (m_fields.overlayPrewarmed)
        return;
    windowManager().setTitleBarStyle(plugins::TitleBarStyle::hidden, false);
    coverScreen();
    m_fields.overlayPrewarmed = true;
}

} // namespace pictarra::app
