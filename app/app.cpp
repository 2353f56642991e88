/*
 * Builds the application's root widget and wires its parts together. The constructor creates the
 * services from the platform's interfaces, puts the theme in force, then hands raw pointers to the
 * services to the home controller, which fills the widget. The widget keeps ownership, so the
 * controller must go before the services do, and the destructor sees to that order. A change of
 * theme mode runs applyTheme() again, and a timer started at the end of construction triggers the
 * controller's preparation for the first capture.
 */
#include "app/app.h"

#include "app/home_state.h"
#include "app/services/autostart_entry.h"
#include "app/services/capture_service.h"
#include "app/services/clipboard_service.h"
#include "app/services/desktop_notifier.h"
#include "app/services/folder_opener.h"
#include "app/services/notice_memory.h"
#include "app/services/recorder_service.h"
#include "app/services/save_service.h"
#include "app/services/settings_service.h"
#include "app/services/tray_service.h"
#include "app/services/upload_service.h"
#include "app/theme/app_theme.h"
#include "app/theme/motion_preference.h"
#include "app/theme/theme_mode.h"
#include "plugins/assets/asset_path.h"

#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace pictarra::app {

namespace {

// The timer has the widget as its context, so a widget destroyed within this second never gets the
// call.
constexpr std::chrono::milliseconds kPrepareCaptureDelay { 1000 };

} // namespace

// The tray, the screen grabber and the appearance are dereferenced here and must be set. The file
// selector and the messenger may be null; the service that depends on them is then not created,
// and the controller receives a null pointer in its place.
FramewellApp::FramewellApp(plugins::Platform platform, engine::BinaryMessenger *messenger,
                           QWidget *parent)
    : QWidget(parent)
    , m_platform(platform)
    , m_trayService(std::make_unique<TrayService>(
          *platform.tray, plugins::assetPath(QStringLiteral("assets/images/tray_icon.png"))))
    , m_captureService(std::make_unique<CaptureService>(*platform.screenGrabber))
    , m_clipboardService(std::make_unique<ClipboardService>(platform.clipboard))
    , m_saveService(platform.fileSelector ? std::make_unique<SaveService>(*platform.fileSelector)
                                          : nullptr)
    , m_uploadService(std::make_unique<UploadService>())
    , m_notifier(std::make_unique<DesktopNotifier>())
    , m_notices(std::make_unique<NoticeMemory>())
    , m_autostart(std::make_unique<AutostartEntry>(AutostartEntry::defaultPath(),
                                                   AutostartEntry::defaultCommand()))
    , m_recorderService(messenger ? std::make_unique<RecorderService>(*messenger) : nullptr)
{
    setWindowTitle(QStringLiteral("Pictarra"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The signal reports later changes only, so the theme is also applied once directly.
    connect(&themeMode(), &ThemeModeHolder::changed, this, [this] { applyTheme(); });
    applyTheme();
    followDesktopAnimations(*platform.appearance);
    m_home = new FramewellHomeState(
        {
            .platform = platform,
            .settingsService = &settingsService(),
            .trayService = m_trayService.get(),
            .captureService = m_captureService.get(),
            .clipboardService = m_clipboardService.get(),
            .saveService = m_saveService.get(),
            .uploadService = m_uploadService.get(),
            .notifier = m_notifier.get(),
            .messenger = messenger,
            .exitProcess = {},
            .trimWorkingSet = {},
            .trimTimer = {},
            .notices = m_notices.get(),
            .autostart = m_autostart.get(),
            .recorderService = m_recorderService.get(),
            .showFolder = [](QString folder) { return showFolderInFileManager(std::move(folder)); },
        },
        this);
    layout->addWidget(m_home);
    // Once start-up has settled, ready what the first capture needs.
    QTimer::singleShot(kPrepareCaptureDelay, this, [this] { m_home->prepareFirstCapture(); });
}

// Leaving the controller to its Qt parent would be too late: QWidget deletes its children in the
// base destructor, after the unique_ptr members have been destroyed.
FramewellApp::~FramewellApp()
{
    // The controller unregisters from the services before they go.
    delete m_home;
}

void FramewellApp::applyTheme()
{
    applyAppTheme(themeMode().value(), m_platform.appearance->platformBrightness());
}

} // namespace pictarra::app
