#pragma once

#include "app/controls/snack_bar.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace pictarra::app {

class ClipboardService;
class QuickclipCaptureScreen;
class SaveService;
class UploadService;

// The services the outputs deliver through; created once by the root.
struct OutputServices
{
    ClipboardService *clipboard = nullptr;
    SaveService *save = nullptr;
    UploadService *upload = nullptr;
};

// Copy, Save and Upload link of one capture editor. Each action composes its own picture from
// what the editor shows when it starts, delivers it, says how that went in the editor's snack
// bar, and closes the capture; the first action to finish closes it. A copy or save that failed
// leaves the editor open so that nothing is lost.
//
// Held by shared_ptr: a running action keeps its outputs alive, and never the editor, which may
// be closed under it (by another action, or by the user).
class CaptureOutputs : public std::enable_shared_from_this<CaptureOutputs>
{
public:
    CaptureOutputs(OutputServices services, std::function<void()> onClose,
                   std::chrono::milliseconds snackDuration = SnackBar::kDefaultDuration);

    // The editor whose picture is delivered; the screen is built after its actions.
    void attach(QuickclipCaptureScreen *screen);

    // The toolbar's buttons: finishAndClose of the matching action, left running.
    void copy();
    void save();
    void upload();

    QCoro::Task<> handleCopy();
    QCoro::Task<> handleSave();
    QCoro::Task<> handleUpload();
    // Awaits `action`, then closes the capture, unless the action failed to deliver.
    QCoro::Task<> finishAndClose(std::function<QCoro::Task<>()> action);

    // Shows `message` at the bottom of the editor while it is on screen; nothing otherwise.
    void showSnack(const QString &message);
    SnackBar *snackBar() const { return m_snackBar; }

private:
    bool editorShown() const;
    QCoro::Task<QByteArray> composePng();
    void runAndClose(QCoro::Task<> (CaptureOutputs::*action)());

    OutputServices m_services;
    std::function<void()> m_onClose;
    std::chrono::milliseconds m_snackDuration;
    QPointer<QuickclipCaptureScreen> m_screen;
    QPointer<SnackBar> m_snackBar;
    bool m_closed = false;
};

} // namespace pictarra::app
