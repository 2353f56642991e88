#include "app/controls/modal_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>

namespace pictarra::app {

ModalDialog::ModalDialog(const Content &content, QWidget *host)
    : QWidget(host)
    , m_content(content)
{
    setObjectName(QStringLiteral("modalDialog"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("dialogPanel"));
    m_panel->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto *title = new QLabel(content.title, m_panel);
    title->setObjectName(QStringLiteral("dialogTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    title->setFont(font);
    layout->addWidget(title);
    auto *text = new QLabel(content.text, m_panel);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *dismiss = new QPushButton(content.dismissLabel, m_panel);
    dismiss->setObjectName(QStringLiteral("dismiss"));
    auto *confirm = new QPushButton(content.confirmLabel, m_panel);
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setDefault(true);
    QFont emphasised = confirm->font();
    emphasised.setBold(true);
    confirm->setFont(emphasised);
    buttons->addWidget(dismiss);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(dismiss, &QPushButton::clicked, this, [this] { answer(false); });
    connect(confirm, &QPushButton::clicked, this, [this] { answer(true); });

    host->installEventFilter(this);
    setGeometry(host->rect());
    layoutPanel();
    show();
    raise();
    confirm->setFocus();
}

void ModalDialog::answer(std::optional<bool> answer)
{
    if (m_done)
        return;
    m_done = true;
    if (parent())
        parent()->removeEventFilter(this);
    hide();
    emit answered(answer ? (*answer ? 1 : 0) : -1);
    deleteLater();
}

void ModalDialog::layoutPanel()
{
    const int width = std::min(400, std::max(200, this->width() - 48));
    m_panel->setFixedWidth(width);
    m_panel->adjustSize();
    m_panel->move((this->width() - m_panel->width()) / 2,
                  (this->height() - m_panel->height()) / 2);
}

bool ModalDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void ModalDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        answer(std::nullopt);
}

void ModalDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        answer(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// Resumes the awaiting coroutine once, with the answer or -1 when the dialog went away unanswered.
struct DialogAnswer
{
    QPointer<ModalDialog> dialog;
    std::shared_ptr<int> result = std::make_shared<int>(-1);

    bool await_ready() const noexcept { return dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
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
