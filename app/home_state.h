#pragma once

#include "app/detached.h"
#include "app/models/app_settings.h"
#include "app/screens/screen.h"
#include "app/services/capture_service.h"
#include "app/services/one_shot_timer.h"
#include "app/view.h"
#include "plugins/platform.h"
#include "plugins/screen/monitor_geometry.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictarra::engine {
class BinaryMessenger;
class MethodChannel;
struct MethodCall;
struct MethodResult;
} // namespace pictarra::engine

namespace pictarra::app {

class AutostartEntry;
class CaptureService;
class FrozenOutputCover;
class RepaintOnScaleChange;
class ClipboardService;
class RecorderService;
class DesktopNotifier;
class NoticeMemory;
class SaveService;
class UploadService;
class SettingsService;
class TrayService;

// Everything the controller decides on; read by tests, written only by the controller.
struct HomeFields
{
    std::optional<QImage> capturedImage;
    bool capturing = false;
    bool recordMode = false;
    std::optional<QRectF> recordRect;
    std::optional<QString> settingsTab;
    int recordingScreenKey = 0;
    bool windowShown = false;
    View view = View::home;
    AppSettings settings = AppSettings::defaults();
    bool overlayPrewarmed = false;
    std::optional<plugins::ScreenRect> coverRect;
    // The monitor of coverRect with its scale, for converting between the cover's logical
    // units and the frozen image's physical pixels.
    std::optional<plugins::MonitorGeometry> coverMonitor;
    bool hotKeyActive = true;
    QStringList unavailableHotKeys;
    // The running recording shows nothing of the program: no window is mapped, and the
    // controller drives the recorder itself (the shortcut's full-screen recording).
    bool recordingHidden = false;
    // The desktop's own words for the capture shortcut's trigger, where the desktop takes the
    // key; empty elsewhere and until it answers.
    QString desktopTrigger;
};

// The home controller: owns the single window, its view and window state, the settings in
// force, and wires the tray, the global shortcut and every screen to its operations.
class FramewellHomeState : public QWidget,
                           private plugins::WindowListener,
                           private plugins::TrayListener
{
    Q_OBJECT
public:
    struct Dependencies
    {
        plugins::Platform platform;
        SettingsService *settingsService = nullptr;
        TrayService *trayService = nullptr;
        CaptureService *captureService = nullptr;
        // The capture editor's outputs; an output whose service is missing reports that it
        // is not available.
        ClipboardService *clipboardService = nullptr;
        SaveService *saveService = nullptr;
        UploadService *uploadService = nullptr;
        DesktopNotifier *notifier = nullptr;
        // Carries "pictarra/instance"; none in tests that do not need it.
        engine::BinaryMessenger *messenger = nullptr;
        // Ends the process; tests observe it instead.
        std::function<void(int exitCode)> exitProcess;
        std::function<void()> trimWorkingSet;
        // The memory trim's 2-second timer; a real one when none is given.
        std::unique_ptr<OneShotTimer> trimTimer;
        // Which one-time notices the user has seen; without it they are shown every time.
        NoticeMemory *notices = nullptr;
        // The desktop's autostart entry; without it "Start Pictarra when you log in" is not
        // offered.
        AutostartEntry *autostart = nullptr;
        // Carries "pictarra/recorder"; only builds that offer recording reach it.
        RecorderService *recorderService = nullptr;
        // Shows a folder in the desktop's file manager; throws with the reason when it cannot.
        std::function<QCoro::Task<>(QString folder)> showFolder;
    };

    explicit FramewellHomeState(Dependencies deps, QWidget *parent = nullptr);
    ~FramewellHomeState() override;

    const HomeFields &fields() const { return m_fields; }
    Screen *currentScreen() const { return m_screen; }

    // Start-up and window states.
    QCoro::Task<> bootstrap();
    void applyTheme(ThemeMode mode);
    void didChangePlatformBrightness();
    void openWindow(View view);
    void showWindow();
    void hideWindow();
    void scheduleTrim();
    void minimizeToTray();
    void restoreNormalWindowChrome();
    void onWindowClose() override;
    QCoro::Task<> quit();
    void openSettings(std::optional<QString> tab = std::nullopt);
    void onInstanceCall(const engine::MethodCall &call,
                        const std::function<void(engine::MethodResult)> &reply);
    QCoro::Task<> showSignInComingSoon();
    // The three saves keep the settings in force as the file holds them when the file cannot be
    // written, and tell the user why.
    void renameProfile(const QString &displayName);
    QCoro::Task<> saveSettings(AppSettings settings);
    void saveRecordingSettings(RecordingSettings recording);
    // Writes or removes the autostart entry; the switches then show what the file says.
    void setStartAtLogin(bool on);
    // What the autostart entry says now; none without one.
    std::optional<bool> startAtLogin() const;
    void dispose();

    // Capture flow.
    QCoro::Task<> captureRegion(bool overlay = false, bool record = false);
    void coverScreen();
    QCoro::Task<> captureFromTray();
    void closeCapture();
    void discardCapture();
    void prewarmOverlay();
    // Once start-up has settled: readies the grab and, while the window rests hidden, makes it
    // the cover of the monitor under the pointer the way a capture leaves it, so that the first
    // capture takes the same quick path as later ones. Nothing is drawn and no buffer is held.
    void prepareFirstCapture();
    // Opens the home window when it is hidden: the capture was asked for from outside it.
    QCoro::Task<> showCaptureFailure(QString reason);

    // Recording flow (reached only in builds that offer recording).
    QCoro::Task<> recordScreen();
    // The monitor under the pointer at once; with showControls false nothing of the program is
    // on screen while it records.
    QCoro::Task<> recordFullScreen(bool showControls);
    void beginRecording(const QRectF &rect);
    QCoro::Task<> endRecording(QString error = {}, std::optional<QString> path = std::nullopt);
    QCoro::Task<> openRecordingsFolder();
    // What the record and pause shortcuts and the tray do to the running recording.
    QCoro::Task<> stopRecording();
    QCoro::Task<> togglePauseRecording();

    // Global shortcut.
    bool isHotKeyFree(const plugins::HotKey &hotKey);
    bool registerHotKey();
    QCoro::Task<> warnHotKeyUnavailable();
    static QString unavailableText(const QStringList &labels);
    // The desktop has answered (or changed) what triggers the capture shortcut.
    void onDesktopTrigger();
    // Where the desktop gives no program a global shortcut, says once how to bind one in the
    // desktop's own settings, and on GNOME offers to add it there.
    QCoro::Task<> explainShortcutBinding();
    // The command such a desktop shortcut runs.
    static QString captureCommand();

signals:
    // The recording view was left (saved, failed or cancelled).
    void recordingEnded();

private:
    // Tray events.
    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const plugins::TrayMenuItem &item) override;

    void initState();
    // Rebuilds the current screen from the fields: a fresh screen for a new view or a new
    // capture, otherwise the same screen updated with fresh inputs.
    void rebuild();
    Screen *buildScreen();
    void updateScreenInputs();
    void switchView(View view);
    // Shows the hidden window as the cover over the monitor `rect` (the pointer's when none),
    // reusing a prewarmed cover over the same monitor.
    void showCover(const std::optional<plugins::ScreenRect> &rect);
    // Shows the hidden window as the cover over the monitor `rect`, put there before it shows.
    void showCoverOn(const plugins::ScreenRect &rect);
    // Makes the window, shown or not, the full-screen cover of the monitor `rect`.
    void makeCoverOf(const plugins::ScreenRect &rect);
    // Every monitor frozen at once, for the user to press on the one to capture on.
    void openOutputCovers(std::vector<FrozenMonitor> frozen);
    // The monitor `index` was pressed on: the editor opens there; the other covers close.
    QWidget *pickOutputCover(std::size_t index);
    void closeOutputCovers();
    // The recording view over the current cover, for `rect` (the whole cover when none).
    void enterRecordingView(std::optional<QRectF> rect);
    QCoro::Task<> recordHidden();
    QCoro::Task<> stopHiddenRecording();
    void registerRecordingHotKeys(QStringList &unavailable);
    void showRecordingInTray();
    QCoro::Task<> showRecordingFailure(QString title, QString text);
    // Saves the settings in force; when that fails, puts `previous` back and tells the user.
    bool saveOrRestore(const AppSettings &previous);
    QCoro::Task<> showSaveFailure(QString reason);
    QCoro::Task<> showFailure(QString title, QString text);
    // The handler for steps that callbacks start and nobody awaits: such an error has no one to
    // go back to, so it is reported on stderr.
    static DetachedErrorHandler stepFailed(const char *step);

    plugins::WindowManager &windowManager() const { return *m_deps.platform.windowManager; }

    friend struct HomeStateTestAccess;

    Dependencies m_deps;
    HomeFields m_fields;
    std::unique_ptr<engine::MethodChannel> m_instanceChannel;
    int m_appearanceHandler = 0;
    bool m_disposed = false;

    QPointer<Screen> m_screen;
    View m_screenView = View::home;
    qint64 m_screenImageKey = 0;
    std::function<void()> m_updateScreen;

    // The covers over every monitor while none is picked, and the pictures they show; the picked
    // one stays until it has handed its drag to the editor.
    std::vector<QPointer<FrozenOutputCover>> m_outputCovers;
    RepaintOnScaleChange *m_scaleRepaint = nullptr;
    std::vector<FrozenMonitor> m_frozenMonitors;

    // The recording that runs with nothing on screen.
    struct HiddenRecording
    {
        enum class Stage { starting, recording, stopping };
        Stage stage = Stage::starting;
        QString path;
        bool paused = false;
    };
    std::optional<HiddenRecording> m_hiddenRecording;
    // Counts recordings that ended, so a step still awaiting the recorder knows its own ended.
    quint64 m_recordingsEnded = 0;
    bool m_quitting = false;
};

} // namespace pictarra::app
