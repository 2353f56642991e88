#include "app/controls/chrome/modal_dialog.h"

#include "app/controls/chrome/answer_awaiter.h"
#include "app/theme/vesper_style.h"
#include "app/theme/vesper_theme.h"
#include "plugins/x11/compositing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <coroutine>
#include <memory>

namespace pictarra::app {

namespace {

constexpr int kTextDialogWidth = 420;
constexpr qreal kCornerRadius = 20;
// The dimming laid over the window behind an open dialog.
constexpr QRgb kScrim = 0x8A000000;

QPainterPath panelShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    return path;
}

// Dims the window behind an open dialog. Input meant for that window is kept away by the
// dialog's event filter; the scrim only shows that it is out of reach.
class DialogScrim : public QWidget
{
public:
    explicit DialogScrim(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("dialogScrim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor::fromRgba(kScrim));
    }
};

// The first widget of `body` (itself included) that Tab would stop at.
QWidget *firstFocusable(QWidget *body)
{
    if (!body)
        return nullptr;
    if (body->focusPolicy() & Qt::TabFocus)
        return body;
    for (QWidget *child : body->findChildren<QWidget *>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled())
            return child;
    }
    return nullptr;
}

bool isPress(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

// Everything a user does to a window; none of it may reach the window behind a dialog.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

ModalDialog::ModalDialog(const QString &title, QWidget *host)
    : QWidget(host, Qt::Dialog | Qt::FramelessWindowHint)
    , m_hostWindow(host->window())
    , m_translucent(plugins::translucentWindowsShowThrough())
{
    setObjectName(QStringLiteral("modalDialog"));
    setWindowTitle(title);
    // The panel draws its own rounded surface. Where the desktop composites, its corners are
    // see-through; elsewhere see-through pixels would be black, so the shape is cut out instead.
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setFont(dialogTitleFont());
    layout->addWidget(m_title);
}

ModalDialog::ModalDialog(const Content &content, QWidget *host)
    : ModalDialog(content.title, host)
{
    m_text = new QLabel(content.text, this);
    m_text->setObjectName(QStringLiteral("dialogText"));
    m_text->setWordWrap(true);
    addBody(m_text);
    addActions(content.dismissLabel, content.confirmLabel);
    setFixedWidth(kTextDialogWidth);
}

ModalDialog::ModalDialog(const QString &title, QWidget *body, const QString &dismissLabel,
                         const QString &confirmLabel, QWidget *host)
    : ModalDialog(title, host)
{
    addBody(body);
    addActions(dismissLabel, confirmLabel);
    // As large as its content asks for, no larger.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

ModalDialog::~ModalDialog()
{
    if (m_open && !m_done)
        QCoreApplication::instance()->removeEventFilter(this);
    delete m_scrim;
}

void ModalDialog::addBody(QWidget *body)
{
    m_body = body;
    m_body->setParent(this);
    layout()->addWidget(m_body);
}

void ModalDialog::addActions(const QString &dismissLabel, const QString &confirmLabel)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // Enter or Space presses the focused action.
    if (!dismissLabel.isEmpty()) {
        m_dismiss = new QPushButton(dismissLabel, this);
        m_dismiss->setObjectName(QStringLiteral("dismiss"));
        m_dismiss->setFlat(true); // the text button
        m_dismiss->setAutoDefault(true);
        connect(m_dismiss, &QPushButton::clicked, this, [this] { answer(false); });
        buttons->addWidget(m_dismiss);
    }
    if (!confirmLabel.isEmpty()) {
        m_confirm = new QPushButton(confirmLabel, this); // the filled, emphasised button
        m_confirm->setObjectName(QStringLiteral("confirm"));
        m_confirm->setAutoDefault(true);
        m_confirm->setDefault(true);
        connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });
        buttons->addWidget(m_confirm);
    }
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addSpacing(8);
    column->addLayout(buttons);
}

QString ModalDialog::title() const
{
    return m_title->text();
}

QString ModalDialog::text() const
{
    return m_text ? m_text->text() : QString();
}

void ModalDialog::open()
{
    if (m_open || m_done)
        return;
    m_open = true;
    // Every event of the application passes here first, including those the window system
    // hands to the window behind directly and those meant for its child widgets.
    QCoreApplication::instance()->installEventFilter(this);
    adjustSize();
    placeOverHost();
    if (m_hostWindow) {
        m_scrim = new DialogScrim(m_hostWindow);
        m_scrim->show();
        m_scrim->raise();
    }
    show();
    raise();
    activateWindow();
    // A content that takes input (a text field, the shortcut recorder) has the keyboard first;
    // otherwise the emphasised action.
    if (QWidget *first = firstFocusable(m_body))
        first->setFocus(Qt::OtherFocusReason);
    else if (m_confirm)
        m_confirm->setFocus();
    else if (m_dismiss)
        m_dismiss->setFocus();
    // The window behind may still be settling on its monitor (and its native window may have
    // been recreated): tie the dialog to it and place it again once events have run.
    QTimer::singleShot(0, this, [this] {
        if (m_hostWindow && windowHandle() && m_hostWindow->windowHandle())
            windowHandle()->setTransientParent(m_hostWindow->windowHandle());
        placeOverHost();
    });
}

void ModalDialog::answer(std::optional<bool> answer)
{
    if (m_done)
        return;
    m_done = true;
    if (m_open)
        QCoreApplication::instance()->removeEventFilter(this);
    delete m_scrim;
    hide();
    emit answered(answer);
    if (!m_awaited)
        deleteLater();
}

void ModalDialog::placeOverHost()
{
    if (!m_hostWindow)
        return;
    const QRect host = m_hostWindow->geometry();
    const QRect frame = frameGeometry();
    move(host.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

bool ModalDialog::isBehind(QObject *object) const
{
    if (!m_hostWindow)
        return false;
    if (object->isWidgetType())
        return static_cast<QWidget *>(object)->window() == m_hostWindow;
    if (object->isWindowType())
        return object == m_hostWindow->windowHandle();
    return false;
}

bool ModalDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_done || !isBehind(watched))
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (isPress(type)) {
        // A click outside the dialog is no answer, and must not reach the window behind.
        answer(std::nullopt);
        return true;
    }
    if (isInput(type))
        return true;
    if (type == QEvent::Hide && watched == m_hostWindow) {
        answer(std::nullopt);
    } else if ((type == QEvent::Resize || type == QEvent::Move) && watched == m_hostWindow) {
        // The window behind changed its place or size (another view opened): follow it.
        if (m_scrim && type == QEvent::Resize)
            m_scrim->setGeometry(m_hostWindow->rect());
        QTimer::singleShot(0, this, [this] {
            if (!m_done)
                placeOverHost();
        });
    } else if (type == QEvent::WindowActivate && watched == m_hostWindow) {
        // The window behind was brought forward (by the window manager, say): the dialog stays
        // the one that takes the keyboard.
        QTimer::singleShot(0, this, [this] {
            if (!m_done) {
                raise();
                activateWindow();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

void ModalDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintDialogPanel(p, QRectF(rect()), VesperPalette::of(this));
}

void ModalDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A dialog whose content grew (a message appeared) stays centred over the window.
    if (m_open && !m_done)
        placeOverHost();
    // The offscreen platform shows nothing and has no window shapes.
    if (!m_translucent && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // Cut out by whole pixels; the panel's smooth border lies just inside the cut.
        setMask(QRegion(panelShape(QRectF(rect())).toFillPolygon().toPolygon()));
    }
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

namespace { } // namespace

QCoro::Task<std::optional<bool>> showModalDialog(ModalDialog *dialog)
{
    QPointer<ModalDialog> alive(dialog);
    dialog->m_awaited = true;
    dialog->open();
    // A named awaiter: g++ 12 mishandles the lifetime of temporaries inside co_await.
    AnswerAwaiter<ModalDialog, bool> awaiter { dialog };
    const std::optional<bool> answer = co_await awaiter;
    if (alive)
        alive->deleteLater();
    co_return answer;
}

QCoro::Task<std::optional<bool>> showModalDialog(QWidget *host, ModalDialog::Content content)
{
    auto task = showModalDialog(new ModalDialog(content, host));
    co_return co_await task;
}

} // namespace pictarra::app
