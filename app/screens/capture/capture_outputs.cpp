#include "app/screens/capture/capture_outputs.h"

#include "app/detached.h"
#include "app/screens/capture/final_image.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "app/services/clipboard_service.h"
#include "app/services/desktop_notifier.h"
#include "app/services/save_service.h"
#include "app/services/upload_service.h"

#include <QEvent>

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

// Tells the outputs when their editor is closed: hidden (the controller hides a screen as it
// replaces it) or destroyed. Lives as the editor's child.
class LeaveWatch : public QObject
{
public:
    LeaveWatch(QWidget *editor, std::stop_source leaving)
        : QObject(editor)
        , m_leaving(std::move(leaving))
    {
        editor->installEventFilter(this);
    }
    ~LeaveWatch() override { m_leaving.request_stop(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the editor's own hiding: the window around it may hide and show again.
        if (event->type() == QEvent::Hide && static_cast<QWidget *>(watched)->isHidden())
            m_leaving.request_stop();
        return false;
    }

private:
    std::stop_source m_leaving;
};

// Clears the toolbar's spinner however the upload ends, if the editor is still there.
class UploadingFlag
{
public:
    explicit UploadingFlag(QuickclipCaptureScreen *screen)
        : m_screen(screen)
    {
        if (m_screen)
            m_screen->setUploading(true);
    }
    ~UploadingFlag()
    {
        if (m_screen)
            m_screen->setUploading(false);
    }
    UploadingFlag(const UploadingFlag &) = delete;
    UploadingFlag &operator=(const UploadingFlag &) = delete;

private:
    QPointer<QuickclipCaptureScreen> m_screen;
};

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
    if (screen)
        new LeaveWatch(screen, m_leaving);
}

bool CaptureOutputs::editorShown() const
{
    // A closed editor is hidden at once and deleted a moment later.
    return m_screen && !m_screen->isHidden();
}

bool CaptureOutputs::left() const
{
    return m_leaving.stop_requested() || !editorShown();
}

void CaptureOutputs::leave()
{
    m_leaving.request_stop();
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

void CaptureOutputs::runAndClose(QCoro::Task<QString> (CaptureOutputs::*action)())
{
    QCoro::Task<> task =
        finishAndClose([self = shared_from_this(), action] { return (self.get()->*action)(); });
    runDetached(std::move(task), [](std::exception_ptr error) {
        std::fprintf(stderr, "Pictarra: a capture output failed: %s\n",
                     qPrintable(errorMessage(error)));
    });
}

QCoro::Task<> CaptureOutputs::finishAndClose(std::function<QCoro::Task<QString>()> action)
{
    const auto keepAlive = shared_from_this();
    QString message;
    try {
        QCoro::Task<QString> running = action();
        message = co_await running;
    } catch (const NotDelivered &) {
        co_return;
    }
    // The snack bar goes with the editor in a moment, or went already with an earlier action.
    if (!message.isEmpty() && m_services.notifier)
        m_services.notifier->notify(message);
    // Only the first action to finish closes, and only the editor it was started in: a late
    // one must not hide whatever the window shows by then.
    if (left())
        co_return;
    leave();
    if (m_onClose)
        m_onClose();
}

void CaptureOutputs::showSnack(const QString &message)
{
    if (!editorShown())
        return;
    if (!m_snackBar)
        m_snackBar = new SnackBar(m_screen, m_snackDuration);
    m_snackBar->showMessage(message);
}

QCoro::Task<QByteArray> CaptureOutputs::composePng()
{
    if (!m_screen)
        throw FinalImageError("the editor is gone");
    std::optional<FinalImageSource> source = finalImageSource(*m_screen);
    if (!source)
        throw FinalImageError("no region is selected");
    QCoro::Task<QByteArray> rendering = renderFinal(std::move(*source));
    co_return co_await rendering;
}

QCoro::Task<QString> CaptureOutputs::handleCopy()
{
    const auto keepAlive = shared_from_this();
    bool copied = false;
    try {
        QCoro::Task<QByteArray> composing = composePng();
        const QByteArray png = co_await composing;
        copied = m_services.clipboard && m_services.clipboard->copyPng(png);
    } catch (const std::exception &error) {
        showSnack(QStringLiteral("Couldn't copy: ") + reasonOf(error));
        throw NotDelivered(error.what());
    }
    const QString message = copied ? QStringLiteral("Copied to clipboard")
                                   : QStringLiteral("Clipboard copy is not supported here");
    showSnack(message);
    co_return message;
}

QCoro::Task<QString> CaptureOutputs::handleSave()
{
    const auto keepAlive = shared_from_this();
    std::optional<QString> path;
    try {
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
    if (!path)
        co_return QString();
    const QString message = QStringLiteral("Saved to ") + *path;
    showSnack(message);
    co_return message;
}

QCoro::Task<QString> CaptureOutputs::handleUpload()
{
    const auto keepAlive = shared_from_this();
    const UploadingFlag spinner(m_screen);
    QByteArray png;
    QString link;
    try {
        if (!m_services.upload || !m_services.clipboard)
            throw UploadError("uploading is not available");
        QCoro::Task<QByteArray> composing = composePng();
        png = co_await composing;
        QCoro::Task<QString> uploading = m_services.upload->uploadPng(png, m_leaving.get_token());
        link = co_await uploading;
    } catch (const UploadCancelled &error) {
        throw NotDelivered(error.what());
    } catch (const std::exception &error) {
        // The editor stays, so that the user sees why and can try again, copy or save.
        showSnack(QStringLiteral("Upload failed: ") + reasonOf(error));
        throw NotDelivered(error.what());
    }
    // The user has moved on: what is on the clipboard now is theirs.
    if (left())
        throw NotDelivered("the capture was left during the upload");
    try {
        // The picture first, so that the link is what is left on the clipboard.
        m_services.clipboard->copyPng(png);
        m_services.clipboard->copyText(link);
    } catch (const std::exception &error) {
        // The upload worked: the link must not be lost with the clipboard.
        showSnack(QStringLiteral("Uploaded to %1, but couldn't copy the link: %2")
                      .arg(link, reasonOf(error)));
        throw NotDelivered(error.what());
    }
    const QString message = QStringLiteral("Link copied: ") + link;
    showSnack(message);
    co_return message;
}

} // namespace pictarra::app
