/*
 * Gives each of the eight resize points its own small child widget, which paints a disc and tracks
 * its own drag. Setting a region moves every widget to its point or hides them all. A left press
 * inside the hit box calls the start handler, and later moves call update with the offset from the
 * press. The region is never changed here: the receiver of those calls works out the new one and
 * passes it back through setRegion, which moves the handles under the pointer.
 */
#include "app/controls/cover/selection_handles.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace pictarra::app {

// One handle. Its widget covers the pixels whose positions fall in the hit box; a press outside
// the exact box (on a fractional scale the widget can be a pixel larger) is passed to the parent.
class SelectionHandle : public QWidget
{
public:
    SelectionHandle(ResizeHandlePosition position, SelectionHandles::Handlers handlers,
                    QWidget *parent)
        : QWidget(parent)
        , m_position(position)
        , m_handlers(std::move(handlers))
    {
        setObjectName(QStringLiteral("selectionHandle"));
        setCursor(SelectionHandles::cursorShape(position));
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void place(const QRectF &region)
    {
        m_point = SelectionHandles::handlePoint(m_position, region);
        const QRectF box = SelectionHandles::hitBox(m_position, region);
        // Takes the whole-number positions inside the box, both ends included: a point at 100 has
        // a box from 94.5 to 105.5 and so pixels 95 to 105.
        const QRect pixels(QPoint(int(std::ceil(box.left())), int(std::ceil(box.top()))),
                           QPoint(int(std::floor(box.right())), int(std::floor(box.bottom()))));
        // A shift of a fraction can leave the pixels the same, as from 100 to 100.2, while the
        // disc's centre still moves. Setting an equal geometry would not repaint, so that case
        // asks for it.
        if (pixels != geometry())
            setGeometry(pixels);
        else
            update();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // m_point is in the parent's coordinates; subtracting pos() makes it local and keeps the
        // fraction, so the disc stays on the exact point.
        const QPointF centre = m_point - QPointF(pos());
        constexpr double radius = SelectionHandles::kDisc / 2;
        constexpr double ring = SelectionHandles::kRing;
        // The ring lies inside the disc's 9 px, over the teal fill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(SelectionHandles::kFill));
        painter.drawEllipse(centre, radius, radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, ring));
        // A pen straddles its path, so the radius shrinks by half the ring: 3.75 with a 1.5 pen
        // paints from 3 to 4.5, the disc's rim.
        painter.drawEllipse(centre, radius - ring / 2, radius - ring / 2);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPointF at = event->position() + QPointF(pos());
        // The same square as hitBox(), rebuilt from the stored point because the region itself is
        // not kept. The two must stay in step.
        const QRectF box(m_point -
                             QPointF(SelectionHandles::kHitBox / 2, SelectionHandles::kHitBox / 2),
                         QSizeF(SelectionHandles::kHitBox, SelectionHandles::kHitBox));
        if (event->button() != Qt::LeftButton || !box.contains(at)) {
            event->ignore();
            return;
        }
        m_dragging = true;
        m_pressed = m_last = event->globalPosition();
        if (m_handlers.start)
            m_handlers.start(m_position);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return;
        // Global positions: the handle itself moves under the pointer as the region changes.
        const QPointF global = event->globalPosition();
        // The release passes through here as well and often repeats the last position, which
        // should not be reported twice.
        if (global == m_last)
            return;
        m_last = global;
        // The offset is measured from the press, not from the last move: moves to 3 and then 7 px
        // report 3 and 7. The receiver should apply it to the region as it was when the drag
        // started, or the movement adds up twice.
        if (m_handlers.update)
            m_handlers.update(m_position, global - m_pressed,
                              parentWidget()->mapFromGlobal(global));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_dragging && event->button() == Qt::LeftButton) {
            // Reports the final position first; with m_dragging already cleared the call would
            // return at once.
            mouseMoveEvent(event);
            m_dragging = false;
        }
    }

private:
    ResizeHandlePosition m_position;
    SelectionHandles::Handlers m_handlers;
    QPointF m_point;
    QPointF m_pressed;
    QPointF m_last;
    bool m_dragging = false;
};

SelectionHandles::SelectionHandles(QWidget *parent, Handlers handlers)
{
    // The parent widget owns the handles and deletes them; the array holds plain pointers that are
    // valid only while the parent lives. Each handle gets its own copy of the handlers.
    for (std::size_t i = 0; i < kAll.size(); ++i)
        m_handles[i] = new SelectionHandle(kAll[i], handlers, parent);
}

void SelectionHandles::setRegion(const std::optional<QRectF> &region)
{
    for (SelectionHandle *handle : m_handles) {
        if (region)
            handle->place(*region);
        else
            handle->hide();
    }
}

void SelectionHandles::raise()
{
    for (SelectionHandle *handle : m_handles)
        handle->raise();
}

QWidget *SelectionHandles::handle(ResizeHandlePosition position) const
{
    // Relies on the enum's values running from 0 to 7 in the order of kAll, which is how the
    // constructor filled the array.
    return m_handles[std::size_t(position)];
}

QPointF SelectionHandles::handlePoint(ResizeHandlePosition position, const QRectF &region)
{
    const QPointF c = region.center();
    switch (position) {
    case ResizeHandlePosition::topLeft:
        return region.topLeft();
    case ResizeHandlePosition::top:
        return { c.x(), region.top() };
    case ResizeHandlePosition::topRight:
        return region.topRight();
    case ResizeHandlePosition::right:
        return { region.right(), c.y() };
    case ResizeHandlePosition::bottomRight:
        return region.bottomRight();
    case ResizeHandlePosition::bottom:
        return { c.x(), region.bottom() };
    case ResizeHandlePosition::bottomLeft:
        return region.bottomLeft();
    case ResizeHandlePosition::left:
        return { region.left(), c.y() };
    }
    // Reached only by a value outside the eight positions.
    return c;
}

QRectF SelectionHandles::hitBox(ResizeHandlePosition position, const QRectF &region)
{
    return QRectF(handlePoint(position, region) - QPointF(kHitBox / 2, kHitBox / 2),
                  QSizeF(kHitBox, kHitBox));
}

Qt::CursorShape SelectionHandles::cursorShape(ResizeHandlePosition position)
{
    switch (position) {
    case ResizeHandlePosition::topLeft:
    // Opposite corners resize along the same diagonal and so share a pointer shape.
    case ResizeHandlePosition::bottomRight:
        return Qt::SizeFDiagCursor;
    case ResizeHandlePosition::topRight:
    case ResizeHandlePosition::bottomLeft:
        return Qt::SizeBDiagCursor;
    case ResizeHandlePosition::top:
    case ResizeHandlePosition::bottom:
        return Qt::SizeVerCursor;
    case ResizeHandlePosition::left:
    case ResizeHandlePosition::right:
        return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace pictarra::app
