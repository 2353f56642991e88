/*
 * Shows the colour picker as a modal layer inside a window and delivers one answer: a colour, or
 * nothing when dismissed. begin() covers the window, installs an application-wide event filter and
 * moves the focus to "Use"; from then on the filter withholds input from the widgets behind.
 * Buttons, keys, a press on the barrier and the hiding of the window all end in answer(), which
 * takes effect once. After it, the popup is deleted by show() if that is waiting, and otherwise by
 * answer() itself.
 */
#include "app/controls/color_picker/color_picker_popup.h"

#include "app/controls/chrome/answer_awaiter.h"
#include "app/controls/color_picker/color_picker_panel.h"
#include "app/controls/chrome/glass_container.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <coroutine>
#include <memory>

namespace pictarra::app {

namespace {

// Used both for the layer and for the captured backdrop, so the picture behind the glass is as
// dark as its surroundings.
constexpr QRgb kBarrier = 0x80000000; // black at half alpha
constexpr qreal kGlassBlur = 14;

// Everything a user does to a window; none of it may reach what lies behind the picker.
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
    case QEvent::Enter:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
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

// The counter is shared by all popups, so two captures do not carry the same number, even from
// different popups. The first is 1.
quint64 nextVersion()
{
    static quint64 counter = 0;
    return ++counter;
}

} // namespace

ColorPickerPopup::ColorPickerPopup(QWidget *window, const QColor &color)
    : QWidget(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("colorPickerPopup"));
    // A click on the barrier or the glass must not take the focus from the buttons.
    setFocusPolicy(Qt::NoFocus);
    m_picker = new ColorPickerPanel(color);
    m_panel = new GlassContainer(
        m_picker, { .padding = QMargins(0, 0, 0, 0), .radius = 22, .blur = kGlassBlur }, this);
    connect(m_picker, &ColorPickerPanel::used, this, [this](const QColor &c) { answer(c); });
    connect(m_picker, &ColorPickerPanel::cancelled, this, [this] { answer(std::nullopt); });
}

ColorPickerPopup::~ColorPickerPopup()
{
    // Reached when the popup is destroyed while still open, for instance along with its window.
    // The filter goes while the object is still whole, and no answer is emitted.
    if (m_open && !m_done)
        QCoreApplication::instance()->removeEventFilter(this);
}

ColorPickerPopup *ColorPickerPopup::open(QWidget *over, QColor color)
{
    if (!over)
        return nullptr;
    auto *popup = new ColorPickerPopup(over->window(), color);
    popup->begin();
    return popup;
}

QCoro::Task<std::optional<QColor>> ColorPickerPopup::show(QWidget *over, QColor color)
{
    // A guarded pointer, because the window may delete the popup during the wait.
    QPointer<ColorPickerPopup> popup = open(over, color);
    if (!popup)
        co_return std::nullopt;
    // Tells answer() to leave the deletion to this coroutine, which does it after the wait.
    popup->m_awaited = true;
    // A named awaiter: g++ 12 mishandles the lifetime of temporaries inside co_await.
    AnswerAwaiter<ColorPickerPopup, QColor> awaiter { popup };
    const std::optional<QColor> picked = co_await awaiter;
    if (popup)
        popup->deleteLater();
    co_return picked;
}

void ColorPickerPopup::begin()
{
    // Read before "Use" takes the focus below. Focus in another window is not remembered, so
    // answer() will not pull it back from there.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == m_window)
        m_focusBefore = focus;
    layOut();
    m_open = true;
    // Every event of the application passes here first, including those meant for the widgets
    // behind the picker.
    QCoreApplication::instance()->installEventFilter(this);
    QWidget::show();
    raise();
    m_picker->useButton()->setFocus(Qt::OtherFocusReason);
}

void ColorPickerPopup::layOut()
{
    if (!m_window)
        return;
    setGeometry(m_window->rect());
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint();
    // Centred in the window; a panel larger than the window gets a negative offset and sticks out
    // evenly on both sides.
    m_panel->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    captureBackdrop();
    update();
}

void ColorPickerPopup::captureBackdrop()
{
    // What lies behind the panel, as far as its blur reaches, under the barrier: the window's own
    // background and every widget it holds except this layer.
    const int reach = int(std::ceil(3 * kGlassBlur)) + 2;
    const QRect area =
        m_panel->geometry().adjusted(-reach, -reach, reach, reach).intersected(rect());
    if (area.isEmpty())
        return;
    const qreal dpr = m_window->devicePixelRatioF();
    // The image is sized in device pixels and drawn in logical ones: at a ratio of 1.5, an area of
    // 300 × 200 takes 450 × 300 pixels.
    QImage image(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    // Only the background is drawn here. Drawing the children in the same call would include this
    // layer, so the loop adds them one by one, in stacking order.
    m_window->render(&image, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    for (QObject *object : m_window->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child == this || child->isWindow() || !child->isVisible())
            continue;
        const QRect inChild = area.translated(-child->pos()).intersected(child->rect());
        if (inChild.isEmpty())
            continue;
        // render() puts the region's top-left corner at the given offset. For a child at (100, 50)
        // and an area starting at (80, 70), the part drawn starts at (0, 20) in the child and
        // lands at (20, 0) in the image.
        child->render(&image, child->pos() - area.topLeft() + inChild.topLeft(), QRegion(inChild),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    {
        // The inner scope ends the painter before the image is moved away.
        QPainter p(&image);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(area.size())), QColor::fromRgba(kBarrier));
    }
    m_backdrop = { std::move(image), QPointF(area.topLeft()), dpr, nextVersion() };
}

void ColorPickerPopup::answer(std::optional<QColor> color)
{
    if (m_done)
        return;
    // Set before anything else, because hiding and moving the focus send events that could lead
    // back here.
    m_done = true;
    if (m_open)
        QCoreApplication::instance()->removeEventFilter(this);
    hide();
    // The focus returns before the signal goes out, so a receiver that moves it elsewhere has the
    // last word.
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    emit answered(color);
    if (!m_awaited)
        deleteLater();
}

void ColorPickerPopup::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(kBarrier));
}

void ColorPickerPopup::mousePressEvent(QMouseEvent *event)
{
    // An ignored mouse event would travel on to the parent, which is the window behind.
    event->accept();
    // Presses on the panel's glass between its controls arrive here too; only the barrier
    // dismisses.
    if (event->button() == Qt::LeftButton &&
        !m_panel->geometry().contains(event->position().toPoint())) {
        answer(std::nullopt);
    }
}

void ColorPickerPopup::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ColorPickerPopup::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ColorPickerPopup::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void ColorPickerPopup::keyPressEvent(QKeyEvent *event)
{
    // Keys that the focused button does not use come up to here and must go no further.
    event->accept();
    switch (event->key()) {
    case Qt::Key_Escape:
        answer(std::nullopt);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused button takes Enter itself; anywhere else it means "Use".
        answer(m_picker->color());
        break;
    default:
        break;
    }
}

void ColorPickerPopup::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

// A child's Tab is passed up through its parents, so it ends here and the focus circles within the
// panel. It returns true even with nowhere to go, which keeps the search from reaching the window.
bool ColorPickerPopup::focusNextPrevChild(bool next)
{
    QList<QWidget *> stops;
    for (QWidget *w : m_panel->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled())
            stops.append(w);
    }
    if (stops.isEmpty())
        return true;
    const int at = int(stops.indexOf(QApplication::focusWidget()));
    const int count = int(stops.size());
    // Going back adds count - 1 to avoid a negative remainder: with three stops, back from the
    // first is (0 + 2) % 3 = 2. With the focus elsewhere, Tab starts at the first stop and
    // Shift+Tab at the last.
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ColorPickerPopup::isInside(const QObject *object) const
{
    if (!object->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(object);
    return widget == this || isAncestorOf(widget);
}

bool ColorPickerPopup::isBehind(const QObject *object) const
{
    if (!m_window || !object->isWidgetType() || isInside(object))
        return false;
    // Widgets in other top-level windows do not count, so those windows stay usable.
    return static_cast<const QWidget *>(object)->window() == m_window;
}

void ColorPickerPopup::keepFocusInside()
{
    if (m_refocusQueued)
        return;
    m_refocusQueued = true;
    // Waits until the current focus change is over. The flag merges several requests into one, and
    // the check below leaves the focus alone if it has already come back.
    QTimer::singleShot(0, this, [this] {
        m_refocusQueued = false;
        if (m_done)
            return;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !isInside(focus))
            m_picker->useButton()->setFocus(Qt::OtherFocusReason);
    });
}

bool ColorPickerPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (m_done)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (watched == m_window) {
        if (type == QEvent::Hide) {
            answer(std::nullopt);
        } else if (type == QEvent::Resize) {
            // The filter sees the resize before the window handles it, so the layout waits a turn
            // for the widgets behind to settle before they are captured. The popup may have been
            // answered by then.
            QTimer::singleShot(0, this, [this] {
                if (!m_done)
                    layOut();
            });
        }
    }
    if (isInside(watched)) {
        // Keys typed in the picker are the picker's: the window's shortcuts stay quiet.
        if (type == QEvent::ShortcutOverride) {
            // Accepting the override makes Qt deliver the key as an ordinary press instead of
            // trying it as a shortcut.
            event->accept();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (isBehind(watched)) {
        // The focus event itself is let through, so that the widget's state stays consistent; the
        // focus is fetched back afterwards.
        if (type == QEvent::FocusIn)
            keepFocusInside();
        if (isInput(type))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pictarra::app
