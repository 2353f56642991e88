#pragma once

#include "app/controls/chrome/snack_bar.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace pictarra::app {

class ClipboardService;
class DesktopNotifier;
class QuickclipCaptureScreen;
class SaveService;
class UploadService;

// The services the outputs deliver through; created once by the root.
struct OutputServices
{
    ClipboardService *clipboard = nullptr;
    SaveService *save = nullptr;
    UploadService *upload = nullptr;
    // Tells what an action did once the editor is gone; none: nothing is told then.
    DesktopNotifier *notifier = nullptr;
};

// Copy, Save and Upload link of one capture editor. Each action composes its own picture from
// what the editor shows when it starts, delivers it, says how that went in the editor's snack
// bar, and closes the capture; the first action to finish closes it. What a delivered output
// says is also a desktop notification, since the editor closes at once. An output that failed
// leaves the editor open with the reason, so that nothing is lost and the user can try again.
//
// Once the user has left the capture (closed it, or another output closed it), a running upload
// is cancelled: its late link must not replace whatever the user has copied since.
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

    // Each resolves to its message when it delivered (empty when there was nothing to
    // deliver, a cancelled save), and throws when it did not: with the reason on screen, or
    // quietly for an upload cancelled because the capture was left.
    QCoro::Task<QString> handleCopy();
    QCoro::Task<QString> handleSave();
    QCoro::Task<QString> handleUpload();
    // Awaits `action`, then notifies its message and closes the capture, unless the action
    // failed to deliver.
    QCoro::Task<> finishAndClose(std::function<QCoro::Task<QString>()> action);

    // Shows `message` at the bottom of the editor while it is on screen; nothing otherwise.
    void showSnack(const QString &message);
    SnackBar *snackBar() const { return m_snackBar; }

    // True once the user has left this capture; an upload still running then puts nothing on
    // the clipboard.
    bool left() const;

private:
    bool editorShown() const;
    void leave();
    QCoro::Task<QByteArray> composePng();
    void runAndClose(QCoro::Task<QString> (CaptureOutputs::*action)());

    OutputServices m_services;
    std::function<void()> m_onClose;
    std::chrono::milliseconds m_snackDuration;
    QPointer<QuickclipCaptureScreen> m_screen;
    QPointer<SnackBar> m_snackBar;
    // Stopped when the capture is left; running uploads hold its token.
    std::stop_source m_leaving;
};

} // namespace pictarra::app
