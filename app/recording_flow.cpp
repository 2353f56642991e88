// The recording flow of the home controller: from the capture views into a recording and back.
#include "app/home_state.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/recording_available.h"
#include "app/screens/recording/recording_screen.h"
#include "app/services/capture_service.h"
#include "app/services/recorder_service.h"
#include "app/services/tray_service.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>

#include <chrono>

namespace pictarra::app {

using namespace std::chrono_literals;

namespace {

const QColor kOpaqueBackground = QColor::fromRgba(0xFF04141A);

// What a failed start or stop says: the recorder's text, or the screen's fallback.
QString failureText(std::exception_ptr error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const PlatformException &platform) {
        // An empty text would read as the user's cancel.
        const std::optional<QString> &message = platform.message();
        return message && !message->isEmpty() ? *message : fallback;
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return fallback;
    }
}

// The window must take the mouse again; a recorder that cannot say so changes nothing about the
// way back.
QCoro::Task<> switchClickThroughOff(RecorderService *recorder)
{
    if (!recorder)
        co_return;
    try {
        auto off = recorder->setClickThrough(false);
        co_await off;
    } catch (...) {
    }
}

} // namespace

QCoro::Task<> FramewellHomeState::recordScreen()
{
    auto capture = captureRegion(false, true);
    co_await capture;
}

QCoro::Task<> FramewellHomeState::recordFullScreen(bool showControls)
{
    if (!recordingAvailable || !m_deps.recorderService)
        co_return;
    if (m_fields.capturing || m_fields.view == View::capture || m_fields.view == View::recording)
        co_return;
    if (!showControls) {
        auto hidden = recordHidden();
        co_await hidden;
        co_return;
    }
    // The quick overlay already covers the monitor: the recording takes it over.
    if (m_fields.view == View::overlay) {
        enterRecordingView(std::nullopt);
        co_return;
    }
    m_fields.capturing = true;
    try {
        const std::optional<plugins::ScreenRect> rect = m_deps.captureService->monitorRectAtCursor();
        // See-through before it is mapped, so the desktop never disappears behind it.
        enterRecordingView(std::nullopt);
        showCover(rect);
        m_fields.capturing = false;
    } catch (...) {
        m_fields.capturing = false;
        throw;
    }
}

void FramewellHomeState::beginRecording(const QRectF &rect)
{
    enterRecordingView(rect);
}

void FramewellHomeState::enterRecordingView(std::optional<QRectF> rect)
{
    discardCapture();
    m_fields.recordRect = rect;
    m_fields.recordingHidden = false;
    m_fields.view = View::recording;
    rebuild();
    windowManager().setBackgroundColor(Qt::transparent);
    windowManager().setAlwaysOnTop(true);
    showRecordingInTray();
}

QCoro::Task<> FramewellHomeState::recordHidden()
{
    QPointer self(this);
    RecorderService &recorder = *m_deps.recorderService;
    // Nothing of ours may be on screen while it records, the home window included.
    if (m_fields.windowShown) {
        windowManager().setSkipTaskbar(true);
        hideWindow();
    }
    discardCapture();
    m_fields.recordRect.reset();
    m_fields.recordMode = false;
    m_fields.recordingHidden = true;
    m_fields.view = View::recording;
    rebuild();
    m_hiddenRecording = HiddenRecording {};
    showRecordingInTray();
    const quint64 ended = m_recordingsEnded;

    QString error;
    try {
        const RecordingSettings settings = m_fields.settings.recording();
        auto newPath = recorder.newRecordingPath(settings);
        const QString path = co_await newPath;
        if (!self || m_recordingsEnded != ended)
            co_return;
        m_hiddenRecording->path = path;
        auto start = recorder.startMonitorAtCursor(path, settings);
        co_await start;
    } catch (...) {
        error = failureText(std::current_exception(), QStringLiteral("The recording could not start."));
    }
    // A stop while the start was on its way has already ended this recording; the recorder
    // client stops what the start began.
    if (!self || m_recordingsEnded != ended)
        co_return;
    if (!error.isEmpty()) {
        auto end = endRecording(error);
        co_await end;
        co_return;
    }
    m_hiddenRecording->stage = HiddenRecording::Stage::recording;
}

QCoro::Task<> FramewellHomeState::stopRecording()
{
    if (m_fields.view != View::recording)
        co_return;
    if (m_hiddenRecording) {
        auto stop = stopHiddenRecording();
        co_await stop;
        co_return;
    }
    if (auto *screen = qobject_cast<RecordingScreen *>(m_screen.data())) {
        auto stop = screen->stop();
        co_await stop;
    }
}

QCoro::Task<> FramewellHomeState::stopHiddenRecording()
{
    QPointer self(this);
    switch (m_hiddenRecording->stage) {
    case HiddenRecording::Stage::stopping:
        co_return;
    case HiddenRecording::Stage::starting: {
        // The user cancelled: nothing to keep.
        auto end = endRecording();
        co_await end;
        co_return;
    }
    case HiddenRecording::Stage::recording:
        break;
    }
    m_hiddenRecording->stage = HiddenRecording::Stage::stopping;
    const QString path = m_hiddenRecording->path;
    QString error;
    try {
        auto stop = m_deps.recorderService->stop();
        co_await stop;
    } catch (...) {
        error = failureText(std::current_exception(),
                            QStringLiteral("The recording could not be saved."));
    }
    if (!self)
        co_return;
    auto end = error.isEmpty() ? endRecording(QString(), path) : endRecording(error);
    co_await end;
}

QCoro::Task<> FramewellHomeState::togglePauseRecording()
{
    QPointer self(this);
    if (m_fields.view != View::recording)
        co_return;
    if (!m_hiddenRecording) {
        auto *screen = qobject_cast<RecordingScreen *>(m_screen.data());
        if (!screen)
            co_return;
        auto toggle = screen->togglePause();
        co_await toggle;
        if (self)
            showRecordingInTray();
        co_return;
    }
    if (m_hiddenRecording->stage != HiddenRecording::Stage::recording)
        co_return;
    const quint64 ended = m_recordingsEnded;
    const bool paused = m_hiddenRecording->paused;
    // As the screen's button: a refused pause or resume leaves the state as it was.
    auto change = paused ? m_deps.recorderService->resume() : m_deps.recorderService->pause();
    co_await change;
    if (!self || m_recordingsEnded != ended || !m_hiddenRecording)
        co_return;
    m_hiddenRecording->paused = !paused;
    showRecordingInTray();
}

void FramewellHomeState::showRecordingInTray()
{
    bool paused = false;
    if (m_hiddenRecording)
        paused = m_hiddenRecording->paused;
    else if (auto *screen = qobject_cast<RecordingScreen *>(m_screen.data()))
        paused = screen->paused();
    m_deps.trayService->setRecording(paused);
}

QCoro::Task<> FramewellHomeState::endRecording(QString error, std::optional<QString> path)
{
    QPointer self(this);
    RecorderService *recorder = m_deps.recorderService;
    const bool wasShown = !m_fields.recordingHidden;
    ++m_recordingsEnded;
    m_hiddenRecording.reset();
    // A cancel while the recorder's start is still on its way: the recording it starts is not
    // wanted.
    if (error.isEmpty() && !path && recorder)
        recorder->abandonPendingStart();
    m_deps.trayService->setRecording(std::nullopt);

    auto clickThroughOff = switchClickThroughOff(recorder);
    co_await clickThroughOff;
    if (!self)
        co_return;
    if (wasShown) {
        windowManager().setAlwaysOnTop(false);
        windowManager().setBackgroundColor(kOpaqueBackground);
        restoreNormalWindowChrome();
        m_fields.overlayPrewarmed = false;
    }
    m_fields.recordRect.reset();
    m_fields.recordMode = false;
    m_fields.recordingHidden = false;
    m_fields.view = View::home;
    rebuild();
    emit recordingEnded();
    // The recorder may still act on the last frame the recording screen drew.
    co_await QCoro::sleepFor(20ms);
    if (!self)
        co_return;
    auto clickThroughOffAgain = switchClickThroughOff(recorder);
    co_await clickThroughOffAgain;
    if (!self)
        co_return;

    // Quitting ends the program right after the recording: no window comes up for it.
    if (!error.isEmpty() && !m_quitting) {
        auto dialog = showRecordingFailure(QStringLiteral("Couldn't record"), error);
        co_await dialog;
        co_return;
    }
    windowManager().setSkipTaskbar(true);
    hideWindow();
    if (path) {
        const QString name = path->mid(path->lastIndexOf(QLatin1Char('/')) + 1);
        m_deps.trayService->setTooltip(QStringLiteral("Pictarra — saved ") + name);
    }
}

QCoro::Task<> FramewellHomeState::showRecordingFailure(QString title, QString text)
{
    QPointer self(this);
    openWindow(View::home);
    if (!self || m_disposed)
        co_return;
    const ModalDialog::Content content { title, text, QString(), QStringLiteral("OK") };
    auto dialog = showModalDialog(this, content);
    co_await dialog;
}

QCoro::Task<> FramewellHomeState::openRecordingsFolder()
{
    QPointer self(this);
    const QString folder = RecorderService::folderFor(m_fields.settings.recording());
    QString reason;
    if (!QDir().mkpath(folder)) {
        reason = folder + QStringLiteral(" can't be created");
    } else if (m_deps.showFolder) {
        try {
            auto show = m_deps.showFolder(folder);
            co_await show;
        } catch (const std::exception &error) {
            reason = QString::fromUtf8(error.what());
        }
    }
    if (!self || reason.isEmpty())
        co_return;
    auto dialog = showRecordingFailure(QStringLiteral("Recordings folder"),
                                       QStringLiteral("Couldn't open the folder: ") + reason);
    co_await dialog;
}

} // namespace pictarra::app
