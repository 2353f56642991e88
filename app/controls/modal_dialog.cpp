/*
 * Builds a titled question with two buttons and turns whatever ends it into one coroutine result.
 * The buttons, Esc, closing the window and events filtered from the host's window all lead to
 * answer(), which emits `answered` once and schedules the dialog's deletion. showModalDialog()
 * creates the dialog on the heap and suspends on a DialogAnswer, which listens for that signal and
 * for the dialog's destruction, then resumes the coroutine through the event loop.
 */
#include "app/controls/modal_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <coroutine>
#include <memory>

namespace pictarra::app {

// `host` is dereferenced here and must not be null. As its child, the dialog is destroyed along
// with it, and a coroutine still waiting then gets -1.
ModalDialog::ModalDialog(const Content &content, QWidget *host)
    : QWidget(host,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint)
    , m_content(content)
    , m_hostWindow(host->window())
{
    setObjectName(QStringLiteral("modalDialog"));
    setWindowTitle(content.title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto *title = new QLabel(content.title, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    title->setFont(font);
    layout->addWidget(title);
    auto *text = new QLabel(content.text, this);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *dismiss = new QPushButton(content.dismissLabel, this);
    dismiss->setObjectName(QStringLiteral("dismiss"));
    auto *confirm = new QPushButton(content.confirmLabel, this);
    confirm->setObjectName(QStringLiteral("confirm"));
    // The default flag lets Enter press this button while it holds the focus, which it is given
    // once the dialog is shown.
    confirm->setDefault(true);
    QFont emphasised = confirm->font();
    emphasised.setBold(true);
    confirm->setFont(emphasised);
    buttons->addWidget(dismiss);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(dismiss, &QPushButton::clicked, this, [this] { answer(false); });
    connect(confirm, &QPushButton::clicked, this, [this] { answer(true); });

    // The width is fixed before adjustSize() because the height of the wrapped text depends on it.
    setFixedWidth(420);
    adjustSize();
    if (m_hostWindow)
        m_hostWindow->installEventFilter(this);
    placeOverHost();
    show();
    raise();
    activateWindow();
    confirm->setFocus();
    // The window behind may still be settling on its monitor (and its native window may have
    // been recreated): place the dialog again once events have run.
    QTimer::singleShot(0, this, [this] {
        if (m_hostWindow && windowHandle() && m_hostWindow->windowHandle())
            windowHandle()->setTransientParent(m_hostWindow->windowHandle());
        placeOverHost();
    });
}

ModalDialog::~ModalDialog()
{
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
}

void ModalDialog::answer(std::optional<bool> answer)
{
    // One ending can trigger another, for example when a listener closes the dialog. The flag is
    // set before hide() and the signal, so a nested call returns here and `answered` goes out
    // once.
    if (m_done)
        return;
    m_done = true;
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
    hide();
    // Folds the optional into the signal's int: true gives 1, false gives 0, nullopt gives -1.
    emit answered(answer ? (*answer ? 1 : 0) : -1);
    deleteLater();
}

void ModalDialog::placeOverHost()
{
    if (!m_hostWindow)
        return;
    const QRect host = m_hostWindow->geometry();
    const QRect frame = frameGeometry();
    // Half the frame is taken off the host's centre: with the centre at (960, 540) and a 420 x 200
    // frame, the dialog moves to (750, 440).
    move(host.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

bool ModalDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_hostWindow) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A click outside the dialog is no answer, and must not reach the window behind.
            answer(std::nullopt);
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return true;
        // Unlike the mouse and key cases this one is not consumed, as the host still has to handle
        // its own hiding.
        case QEvent::Hide:
            answer(std::nullopt);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ModalDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        answer(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalDialog::closeEvent(QCloseEvent *event)
{
    answer(std::nullopt);
    QWidget::closeEvent(event);
}

namespace {

// Resumes the awaiting coroutine once, with the answer or -1 when the dialog went away unanswered.
struct DialogAnswer
{
    QPointer<ModalDialog> dialog;
    std::shared_ptr<int> result = std::make_shared<int>(-1);

    // With no dialog there is nothing to wait for, so the coroutine carries on at once with the
    // initial -1.
    bool await_ready() const noexcept { return dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Each connection stores its own copy of `finish`, so the flag has to be shared between
        // them. After a confirm, `answered` sets it and stores 1; the later `destroyed` calls
        // finish(-1), which must neither overwrite the result nor resume the handle a second time.
        auto done = std::make_shared<bool>(false);
        auto finish = [done, handle, result = result](int answer) {
            if (*done)
                return;
            *done = true;
            *result = answer;
            // Resume from the event loop, not from inside the dialog's own signal.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(dialog.data(), &ModalDialog::answered, finish);
        QObject::connect(dialog.data(), &QObject::destroyed, [finish] { finish(-1); });
    }
    int await_resume() const noexcept { return *result; }
};

} // namespace

// `content` is taken by value so that it lives in the coroutine's frame and not in the caller's.
QCoro::Task<std::optional<bool>> showModalDialog(QWidget *host, ModalDialog::Content content)
{
    // A named awaiter: g++ 12 mishandles the lifetime of temporaries inside co_await.
    DialogAnswer awaiter { new ModalDialog(content, host) };
    const int answer = co_await awaiter;
    if (answer < 0)
        co_return std::nullopt;
    co_return answer == 1;
}

} // namespace pictarra::app
