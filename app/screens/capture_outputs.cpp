/*
 * Each button starts a detached coroutine: runAndClose launches finishAndClose, which awaits one
 * of the three handlers, and each handler awaits composePng before giving the bytes to a service.
 * Failures travel as exceptions. Copy and save turn theirs into NotDelivered, which ends
 * finishAndClose before it closes the capture, while upload reports its own and returns normally.
 * The handlers share the editor pointer and the closed flag, so an editor must be attached before
 * an output can find a picture.
 */
#include "app/screens/capture_outputs.h"

#include "app/detached.h"
#include "app/screens/final_image.h"
#include "app/screens/quickclip_capture_screen.h"
#include "app/services/clipboard_service.h"
#include "app/services/save_service.h"
#include "app/services/upload_service.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace pictarra::app {

namespace {

// A copy or save that did not happen; the reason is already on screen.
class NotDelivered : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

QString reasonOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

CaptureOutputs::CaptureOutputs(OutputServices services, std::function<void()> onClose,
                               std::chrono::milliseconds snackDuration)
    : m_services(services)
    , m_onClose(std::move(onClose))
    , m_snackDuration(snackDuration)
{ }

void CaptureOutputs::attach(QuickclipCaptureScreen *screen)
{
    m_screen = screen;
}

bool CaptureOutputs::editorShown() const
{
    // A closed editor is hidden at once and deleted a moment later.
    return m_screen && !m_screen->isHidden();
}

void CaptureOutputs::copy()
{
    runAndClose(&CaptureOutputs::handleCopy);
}

void CaptureOutputs::save()
{
    runAndClose(&CaptureOutputs::handleSave);
}

void CaptureOutputs::upload()
{
    runAndClose(&CaptureOutputs::handleUpload);
}

void CaptureOutputs::runAndClose(QCoro::Task<> (CaptureOutputs::*action)())
{
    // The lambda holds a shared_ptr because the raw `this` inside the handler would not keep the
    // object alive on its own.
    QCoro::Task<> task =
        finishAndClose([self = shared_from_this(), action] { return (self.get()->*action)(); });
    // NotDelivered doesn't get this far, as finishAndClose swallows it; other exceptions, such as
    // one thrown by m_onClose, end up here.
    runDetached(std::move(task), [](std::exception_ptr error) {
        std::fprintf(stderr, "Pictarra: a capture output failed: %s\n",
                     qPrintable(errorMessage(error)));
    });
}

QCoro::Task<> CaptureOutputs::finishAndClose(std::function<QCoro::Task<>()> action)
{
    // Needs the object to be owned by a shared_ptr already; otherwise shared_from_this throws
    // std::bad_weak_ptr.
    const auto keepAlive = shared_from_this();
    try {
        QCoro::Task<> running = action();
        co_await running;
    } catch (const NotDelivered &) {
        co_return;
    }
    // Only the first action to finish closes, and only the editor it was started in: a late
    // one must not hide whatever the window shows by then.
    if (m_closed || !editorShown())
        co_return;
    // Set before the callback, so an action that finishes during or after it stops at the check
    // above. With Copy and Save both running, if Copy ends first it closes; Save still writes its
    // file, then returns here without closing again.
    m_closed = true;
    if (m_onClose)
        m_onClose();
}

void CaptureOutputs::showSnack(const QString &message)
{
    if (!editorShown())
        return;
    // Created with the first message and reused after that; the QPointer turns null if the bar is
    // deleted, and the next message then makes a new one.
    if (!m_snackBar)
        m_snackBar = new SnackBar(m_screen, m_snackDuration);
    m_snackBar->showMessage(message);
}

QCoro::Task<QByteArray> CaptureOutputs::composePng()
{
    if (!m_screen)
        throw FinalImageError("the editor is gone");
    // Taken before the first suspension and held by value, so annotations changed while the PNG is
    // rendered don't reach this output.
    std::optional<FinalImageSource> source = finalImageSource(*m_screen);
    if (!source)
        throw FinalImageError("no region is selected");
    QCoro::Task<QByteArray> rendering = renderFinal(std::move(*source));
    co_return co_await rendering;
}

QCoro::Task<> CaptureOutputs::handleCopy()
{
    const auto keepAlive = shared_from_this();
    bool copied = false;
    try {
        QCoro::Task<QByteArray> composing = composePng();
        const QByteArray png = co_await composing;
        // Without a clipboard service this yields false instead of throwing, which selects the
        // "not supported" message below.
        copied = m_services.clipboard && m_services.clipboard->copyPng(png);
    } catch (const std::exception &error) {
        showSnack(QStringLiteral("Couldn't copy: ") + reasonOf(error));
        throw NotDelivered(error.what());
    }
    showSnack(copied ? QStringLiteral("Copied to clipboard")
                     : QStringLiteral("Clipboard copy is not supported here"));
}

QCoro::Task<> CaptureOutputs::handleSave()
{
    const auto keepAlive = shared_from_this();
    std::optional<QString> path;
    try {
        // Thrown inside the try, so a missing service is reported in the same way as a failed
        // save.
        if (!m_services.save)
            throw SaveError("saving is not available");
        QCoro::Task<QByteArray> composing = composePng();
        QByteArray png = co_await composing;
        QCoro::Task<std::optional<QString>> saving = m_services.save->savePng(std::move(png));
        path = co_await saving;
    } catch (const std::exception &error) {
        showSnack(QStringLiteral("Couldn't save: ") + reasonOf(error));
        throw NotDelivered(error.what());
    }
    if (path)
        showSnack(QStringLiteral("Saved to ") + *path);
}

QCoro::Task<> CaptureOutputs::handleUpload()
{
    const auto keepAlive = shared_from_this();
    // Weak on purpose: the editor can be deleted during the awaits below, so it is tested again
    // before the uploading state is cleared.
    QPointer<QuickclipCaptureScreen> screen = m_screen;
    if (screen)
        screen->setUploading(true);
    try {
        if (!m_services.upload || !m_services.clipboard)
            throw UploadError("uploading is not available");
        QCoro::Task<QByteArray> composing = composePng();
        const QByteArray png = co_await composing;
        QCoro::Task<QString> uploading = m_services.upload->uploadPng(png);
        const QString link = co_await uploading;
        // The picture first, so that the link is what is left on the clipboard.
        m_services.clipboard->copyPng(png);
        m_services.clipboard->copyText(link);
        showSnack(QStringLiteral("Link copied: ") + link);
    } catch (const std::exception &error) {
        // Not rethrown, so the uploading state is always reset below and finishAndClose goes on to
        // close.
        showSnack(QStringLiteral("Upload failed: ") + reasonOf(error));
    }
    if (screen)
        screen->setUploading(false);
}

} // namespace pictarra::app
