/*
 * Shows a list of labels as a popup under or over an anchor widget and reports the chosen index
 * through a callback. Mouse and keyboard both move one highlighted row, with -1 for none, and both
 * end in choose(), which closes the menu before calling back. sizeHint(), rowAt() and paintEvent()
 * share the same padding and row height, so a change to the row layout has to be made in all
 * three.
 */
#include "app/controls/recording/option_menu.h"

#include "app/theme/vesper_palette.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace pictarra::app {

OptionMenu::OptionMenu(QStringList labels, int current, std::function<void(int)> onChoose,
                       OptionMenuStyle style, QWidget *anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_labels(std::move(labels))
    , m_current(current)
    , m_highlighted(current)
    , m_onChoose(std::move(onChoose))
    , m_style(std::move(style))
    , m_anchor(anchor)
{
    // close() also deletes the menu, so it must be created with new and not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("optionMenu"));
}

QSize OptionMenu::sizeHint() const
{
    const QFontMetricsF metrics(m_style.font);
    qreal widest = 0;
    for (const QString &label : m_labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Rounded up so that a fraction of a pixel does not cut the widest label: 100.3 becomes 101,
    // plus 16 on either side makes 133. `maximumWidth` must not be less than 112 or
    // `minimumWidth`, as std::clamp needs ordered bounds.
    const int width = std::clamp(int(std::ceil(widest)) + 2 * 16,
                                 std::max(m_style.minimumWidth, 112), m_style.maximumWidth);
    return QSize(width, int(m_labels.size()) * m_style.itemHeight + 2 * kPadding);
}

void OptionMenu::popUp()
{
    // At least as wide as the anchor, even where that exceeds the style's maximum width.
    const QSize size = sizeHint().expandedTo(QSize(m_anchor->width(), 0));
    const QPoint below = m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + 4));
    QRect place(below, size);
    if (QScreen *screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Flips above the anchor when the menu would run off the bottom. With an anchor at 1000,
        // 40 high, and a screen area ending at 1079, a 200 high menu would reach 1243, so its
        // bottom moves to 996.
        if (place.bottom() > area.bottom())
            place.moveBottom(m_anchor->mapToGlobal(QPoint(0, 0)).y() - 4);
        // QRect::right() is the last pixel inside, hence the + 1: in an area 1920 wide from 0, a
        // 200 wide menu can start at 1720 at most.
        place.moveLeft(std::clamp(place.left(), area.left(),
                                  std::max(area.left(), area.right() + 1 - place.width())));
        // Done last, so a menu too tall for the screen keeps its first rows visible.
        place.moveTop(std::max(place.top(), area.top()));
    }
    setGeometry(place);
    show();
    setFocus(Qt::PopupFocusReason);
}

void OptionMenu::choose(int index)
{
    // Also catches the -1 of no highlight: Enter then does nothing and the menu stays open.
    if (index < 0 || index >= m_labels.size())
        return;
    // Closed first: the choice may rebuild the control that opened the menu.
    const std::function<void(int)> onChoose = m_onChoose;
    close();
    if (onChoose)
        onChoose(index);
}

int OptionMenu::rowAt(QPointF position) const
{
    // floor() and not a plain cast, which rounds towards zero: 2 pixels above the first row of 40
    // gives -0.05, which must become -1 and not row 0.
    const int row = int(std::floor((position.y() - kPadding) / m_style.itemHeight));
    return rect().contains(position.toPoint()) && row >= 0 && row < m_labels.size() ? row : -1;
}

void OptionMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rounded without a compositor too.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void OptionMenu::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(m_anchor);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(colors.hairline, 1));
    p.setBrush(colors.surface);
    p.drawRoundedRect(frame, m_style.radius, m_style.radius);
    p.setFont(m_style.font);
    const QFontMetricsF metrics(m_style.font);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF row(0, kPadding + i * m_style.itemHeight, width(), m_style.itemHeight);
        if (i == m_current || i == m_highlighted) {
            // The current row's fill wins when it is highlighted as well.
            QColor fill = i == m_current ? colors.selectionFill : colors.text;
            if (i != m_current)
                fill.setAlphaF(0.06f);
            p.fillRect(row.adjusted(4, 2, -4, -2), fill);
        }
        p.setPen(colors.text);
        const QRectF text = row.adjusted(16, 0, -16, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   metrics.elidedText(m_labels[i], Qt::ElideRight, text.width()));
    }
}

void OptionMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position());
    if (row != m_highlighted) {
        m_highlighted = row;
        update();
    }
}

void OptionMenu::leaveEvent(QEvent *)
{
    // With -1, the next Down goes to row 0, and Up does too through its lower bound.
    m_highlighted = -1;
    update();
}

void OptionMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position());
    if (row >= 0)
        choose(row);
}

void OptionMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        m_highlighted = std::min(int(m_labels.size()) - 1, m_highlighted + 1);
        update();
        return;
    case Qt::Key_Up:
        m_highlighted = std::max(0, m_highlighted - 1);
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose(m_highlighted);
        return;
    case Qt::Key_Escape:
        // Closes without calling back, so the current choice stands.
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace pictarra::app
