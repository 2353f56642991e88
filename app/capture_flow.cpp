// The capture flow of the home controller: from the tray to a frozen monitor and back.
#include "app/home_state.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/recording_available.h"
#include "app/screens/capture/frozen_output_cover.h"
#include "app/screens/capture/repaint_on_scale_change.h"
#include "app/services/capture_service.h"
#include "app/services/window_focus.h"

#include <QCoroTimer>
#include <chrono>

namespace pictarra::app {

using namespace std::chrono_literals;

// Runs as a coroutine that can be suspended for a while, during which the widget may be destroyed;
// hence the check of `self` after each wait, before a member is touched again.
QCoro::Task<> FramewellHomeState::captureRegion(bool overlay, bool record)
{
    QPointer self(this);
    // The quick overlay hands its frozen picture over to the editor without a new grab.
    if (m_fields.view == View::overlay && m_fields.capturedImage && !overlay) {
        if (!recordingAvailable && record)
            co_return;
        // Only the mode and the view change here; the picture and the window that covers the
        // monitor stay as they are.
        m_fields.recordMode = record;
        m_fields.view = View::capture;
        rebuild();
        co_return;
    }
    // One capture at a time: a request is dropped while a grab is running, while a captured
    // picture or a recording is on screen, or while covers wait for a press.
    if (m_fields.capturing || m_fields.view == View::capture || m_fields.view == View::recording ||
        m_fields.view == View::overlay || !m_outputCovers.empty())
        co_return;
    if (!recordingAvailable && (record || overlay))
        co_return;

    // Set before the first wait, so that a second request arriving while this one is suspended
    // stops at the check above. The paths that end the capture below must clear it again.
    m_fields.capturing = true;
    try {
        const bool access = co_await m_deps.captureService->ensureScreenCaptureAccess();
        if (!self)
            co_return;
        if (!access) {
            m_fields.capturing = false;
            co_return;
        }
        // Read once, before the waits: the grab and the cover window then use the same monitor
        // even if the cursor moves on meanwhile.
        const std::optional<plugins::ScreenRect> rect =
            m_deps.captureService->monitorRectAtCursor();

        // Hiding completes asynchronously on the display server: the grab must not see our own
        // window, but the wait is bounded.
        if (windowManager().isVisible()) {
            hideWindow();
            // At most 6 x 25 ms of polling, then a fixed 80 ms, so about 230 ms in the longest
            // case. The fixed part is waited even when the window already reports itself hidden.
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

        // Which monitor the user means is known only once they press on one.
        if (!overlay && !record && m_deps.captureService->freezesEveryMonitor()) {
            std::optional<std::vector<FrozenMonitor>> frozen =
                co_await m_deps.captureService->captureEveryMonitor();
            if (!self)
                co_return;
            // From here on the list of open covers takes over from the flag in holding off further
            // captures.
            m_fields.capturing = false;
            if (!frozen) {
                // A failure without a reason ends quietly. With one, the message runs detached, so
                // this coroutine finishes without waiting for the user to dismiss it.
                const QString reason = m_deps.captureService->lastError();
                if (!reason.isEmpty())
                    runDetached(showCaptureFailure(reason),
                                stepFailed("the capture failure message"));
                co_return;
            }
            openOutputCovers(std::move(*frozen));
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

        // Picture, mode and view are set before showCover() brings up the window, which would
        // otherwise appear with the earlier view.
        m_fields.capturedImage = std::move(image);
        m_fields.recordMode = record;
        m_fields.view = overlay ? View::overlay : View::capture;
        rebuild();

        showCover(rect);
        m_fields.capturing = false;
    } catch (...) {
        // A flag left set after an exception would make later requests stop at the check on entry.
        if (self)
            m_fields.capturing = false;
        throw;
    }
}

// Shows the window over the captured monitor, by the short way where possible. If it was prewarmed
// for monitor A and the capture is of A, showing and focusing it is enough; a capture of B sets up
// the cover anew. Without a known monitor a prewarmed window is used as it stands.
void FramewellHomeState::showCover(const std::optional<plugins::ScreenRect> &rect)
{
    // closeCapture() takes the window off the taskbar again.
    windowManager().setSkipTaskbar(false);
    if (!m_fields.overlayPrewarmed || (rect && rect != m_fields.coverRect)) {
        // Prewarming is used up by one showing; closeCapture() renews it.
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

// Opens one cover per frozen monitor. A cover and its picture share the same index in the two
// lists, and pickOutputCover() relies on that to find the pressed one.
void FramewellHomeState::openOutputCovers(std::vector<FrozenMonitor> frozen)
{
    closeOutputCovers();
    m_frozenMonitors = std::move(frozen);
    for (std::size_t i = 0; i < m_frozenMonitors.size(); ++i) {
        const FrozenMonitor &monitor = m_frozenMonitors[i];
        QPointer self(this);
        FrozenOutputCover::Actions actions;
        // The actions hold a guarded pointer because a cover may still call back after the
        // controller has gone.
        actions.close = [self] {
            if (self)
                self->closeOutputCovers();
        };
        actions.pick = [self, i]() -> QWidget * {
            return self ? self->pickOutputCover(i) : nullptr;
        };
        // The editor has the drag now: this cover goes, the editor stays.
        actions.handedOver = [self] {
            if (self && self->m_frozenMonitors.empty())
                self->closeOutputCovers();
        };
        auto *cover = new FrozenOutputCover(
            { monitor.image, CaptureService::grabArea(monitor.rect) }, std::move(actions));
        m_outputCovers.emplace_back(cover);
        cover->open();
    }
}

// Turns the pressed cover's picture into the current capture and returns the screen that takes
// over the drag. Null means there is nothing to pick, as on a second press after the list has been
// cleared.
QWidget *FramewellHomeState::pickOutputCover(std::size_t index)
{
    if (index >= m_frozenMonitors.size())
        return nullptr;
    FrozenMonitor picked = std::move(m_frozenMonitors[index]);
    // The empty list also marks that a pick has been made: `handedOver` closes the remaining cover
    // only in that case.
    m_frozenMonitors.clear();
    // The picked cover carries on until its drag is handed over; the others go now.
    for (std::size_t i = 0; i < m_outputCovers.size(); ++i) {
        if (i == index || !m_outputCovers[i])
            continue;
        m_outputCovers[i]->hide();
        m_outputCovers[i]->deleteLater();
        // The slot is cleared rather than erased, so the indexes of the others stay valid during
        // the loop.
        m_outputCovers[i] = nullptr;
    }

    m_fields.capturedImage = std::move(picked.image);
    m_fields.recordMode = false;
    m_fields.view = View::capture;
    rebuild();
    showCoverOn(picked.rect);
    return m_screen;
}

// Unlike showCover(), this sets up the cover each time and does not use a prewarmed window.
void FramewellHomeState::showCoverOn(const plugins::ScreenRect &rect)
{
    // Full screen on its monitor before it is shown, so that the desktop maps it there at once
    // rather than on the monitor it was last on.
    m_fields.overlayPrewarmed = false;
    windowManager().setSkipTaskbar(false);
    makeCoverOf(rect);
    showWindow();
    windowManager().focus();
    // The monitor may have another scale than the one the window was last shown on.
    if (!m_scaleRepaint)
        m_scaleRepaint = new RepaintOnScaleChange(this);
    // The watcher is created at the first pick and started again for later ones.
    m_scaleRepaint->watch();
}

// Neither shows the window nor touches the prewarmed flag; both are left to the caller. The
// monitor has to be named before the window goes full screen, and the rectangle is recorded for
// showCover() to compare with the next capture's.
void FramewellHomeState::makeCoverOf(const plugins::ScreenRect &rect)
{
    windowManager().setTitleBarStyle(plugins::TitleBarStyle::hidden, false);
    m_fields.coverMonitor = windowManager().monitorGeometry(CaptureService::grabArea(rect));
    windowManager().setCoverMonitor(*m_fields.coverMonitor);
    coverScreen();
    m_fields.coverRect = rect;
}

// Drops the pictures along with the covers. The list is emptied before the first cover is hidden,
// so a nested call finds nothing left to close. Deletion is deferred because the call can come
// from a cover's own action.
void FramewellHomeState::closeOutputCovers()
{
    m_frozenMonitors.clear();
    for (QPointer<FrozenOutputCover> &cover : std::exchange(m_outputCovers, {})) {
        if (!cover)
            continue;
        cover->hide();
        cover->deleteLater();
    }
}

// The reason is taken by value: the coroutine runs detached and outlives the caller's string.
QCoro::Task<> FramewellHomeState::showCaptureFailure(QString reason)
{
    // The dialog belongs to this window, so the window has to be open first.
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
    // Gives the flyout time to leave the screen before the grab.
    co_await QCoro::sleepFor(180ms);
    if (!self)
        co_return;
    co_await captureRegion();
}

// Ends a capture and puts the window away. It is hidden while still covering its monitor, which is
// why it counts as prewarmed: the next capture of that monitor only has to show it.
void FramewellHomeState::closeCapture()
{
    closeOutputCovers();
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

// The service is prepared in any case; the hidden window is set up only while the application is
// idle at home and the window has not been shown. Where all monitors are frozen this is skipped,
// as showCoverOn() would set up the cover again anyway.
void FramewellHomeState::prepareFirstCapture()
{
    m_deps.captureService->prepareCapture();
    if (m_fields.windowShown || m_fields.view != View::home || m_fields.overlayPrewarmed ||
        m_fields.capturing || m_deps.captureService->freezesEveryMonitor())
        return;
    const std::optional<plugins::ScreenRect> rect = m_deps.captureService->monitorRectAtCursor();
    if (!rect)
        return;
    makeCoverOf(*rect);
    m_fields.overlayPrewarmed = true;
}

// Names no monitor and leaves `coverRect` alone, so showCover() still sets up the cover again when
// the captured monitor differs from the recorded one.
void FramewellHomeState::prewarmOverlay()
{
    if (m_fields.overlayPrewarmed)
        return;
    windowManager().setTitleBarStyle(plugins::TitleBarStyle::hidden, false);
    coverScreen();
    m_fields.overlayPrewarmed = true;
}

} // namespace pictarra::app
