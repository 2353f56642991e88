/*
 * Declares the root widget, which owns the services and the home controller that borrows them. A
 * service that depends on an optional part of the platform may be absent.
 */
#pragma once

#include "plugins/platform.h"

#include <QWidget>
#include <memory>

namespace pictarra::engine {
class BinaryMessenger;
}

namespace pictarra::app {

class AutostartEntry;
class CaptureService;
class ClipboardService;
class DesktopNotifier;
class FramewellHomeState;
class NoticeMemory;
class RecorderService;
class SaveService;
class TrayService;
class UploadService;

// The application's root: the theme in force around the one home controller.
class FramewellApp : public QWidget
{
    Q_OBJECT
public:
    FramewellApp(plugins::Platform platform, engine::BinaryMessenger *messenger,
                 QWidget *parent = nullptr);
    ~FramewellApp() override;

    // The widget keeps ownership; the pointer is valid only as long as the widget.
    FramewellHomeState *home() const { return m_home; }

private:
    void applyTheme();

    // Kept because applyTheme() asks its appearance for the brightness.
    plugins::Platform m_platform;
    std::unique_ptr<TrayService> m_trayService;
    std::unique_ptr<CaptureService> m_captureService;
    std::unique_ptr<ClipboardService> m_clipboardService;
    // Null when the platform has no file selector.
    std::unique_ptr<SaveService> m_saveService;
    std::unique_ptr<UploadService> m_uploadService;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<NoticeMemory> m_notices;
    std::unique_ptr<AutostartEntry> m_autostart;
    // Null when no messenger was passed in.
    std::unique_ptr<RecorderService> m_recorderService;
    FramewellHomeState *m_home = nullptr;
};

} // namespace pictarra::app
