/*
 * Shows queued messages one at a time on a card at the bottom centre of the parent. A non-empty
 * m_message means the bar is busy: showMessage() always queues and starts showNext() only when the
 * bar is idle, and the timer clears the message, hides the bar and moves on to the next. The bar
 * is placed again when its parent is resized or the palette changes, since both its place and its
 * style depend on them.
 */
#include "app/controls/chrome/snack_bar.h"

#include "app/theme/app_fonts.h"
#include "app/theme/vesper_palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictarra::app {

namespace {

constexpr int kPaddingX = 20;
constexpr int kPaddingY = 14;
constexpr double kRadius = 12;
constexpr int kMinWidth = 240;
constexpr int kSideMargin = 24;
// A long path must not run off a small window; the text is elided instead.
constexpr int kMaxWidth = 720;

} // namespace

SnackBarStyle snackBarStyle(const QWidget *widget)
{
    // The inverse of the surface, so the message stands out on any picture and either theme.
    const VesperPalette &inverse =
        VesperPalette::of(widget).isLight ? VesperPalette::dark() : VesperPalette::light();
    return { .card = inverse.surface, .text = inverse.text, .label = urbanistFont(14, 500) };
}

SnackBar::SnackBar(QWidget *parent, std::chrono::milliseconds duration)
    : QWidget(parent)
    , m_duration(duration)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Cleared even when nothing is waiting, so that the next showMessage() finds the bar idle
        // and shows its text at once.
        m_message.clear();
        hide();
        showNext();
    });
    m_style = snackBarStyle(this);
    // A child is not told when its parent is resized, so the bar watches the parent's events to
    // stay centred at the bottom.
    if (parent)
        parent->installEventFilter(this);
    // An explicit hide keeps the bar from appearing, empty, when the parent is first shown.
    hide();
}

void SnackBar::showMessage(const QString &message)
{
    m_pending.append(message);
    if (m_message.isEmpty())
        showNext();
}

void SnackBar::showNext()
{
    if (m_pending.isEmpty())
        return;
    m_message = m_pending.takeFirst();
    // Must follow the assignment of m_message, as the width is measured from it.
    place();
    show();
    // Siblings created after the bar would otherwise cover it.
    raise();
    update();
    m_timer.start(m_duration);
}

QSize SnackBar::sizeHint() const
{
    const QFontMetricsF metrics(m_style.label);
    const int text = int(std::ceil(metrics.horizontalAdvance(m_message)));
    const int height = int(std::ceil(metrics.height())) + 2 * kPaddingY;
    // Text 100 wide needs 140 with padding and gets the minimum of 240; text 900 wide is held to
    // 720.
    return QSize(std::clamp(text + 2 * kPaddingX, kMinWidth, kMaxWidth), height);
}

void SnackBar::place()
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return;
    QSize size = sizeHint();
    // A parent 600 wide leaves at most 600 - 48 = 552. This bound may go below kMinWidth, and the
    // inner maximum keeps it from turning negative in a parent narrower than its two margins.
    size.setWidth(std::min(size.width(), std::max(0, parent->width() - 2 * kSideMargin)));
    setGeometry(QRect(QPoint((parent->width() - size.width()) / 2,
                             parent->height() - kBottomMargin - size.height()),
                      size));
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(card, m_style.card);
    painter.setPen(m_style.text);
    painter.setFont(m_style.label);
    const QRectF textRect = QRectF(rect()).adjusted(kPaddingX, 0, -kPaddingX, 0);
    // Cutting the middle keeps both ends of a path readable, the file name included. Text that
    // fits comes back unchanged.
    const QString shown =
        QFontMetricsF(m_style.label).elidedText(m_message, Qt::ElideMiddle, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void SnackBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_style = snackBarStyle(this);
        if (!m_message.isEmpty())
            place();
        update();
    }
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // The parent already has its new size when the event arrives. An idle bar is skipped, as
    // showNext() places it anyway.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !m_message.isEmpty())
        place();
    // The event is passed on, not consumed, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace pictarra::app
