#include "app/models/selection_state.h"

#include <algorithm>
#include <cmath>

namespace pictarra::app {

namespace {

// Like std::clamp, but defined when the bounds cross (a region wider than the window, or one
// that a minimum-size resize pushed past the window's edge): the lower bound wins, which moves
// such a region back towards the window.
double bound(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

bool movesLeftEdge(ResizeHandlePosition handle)
{
    return handle == ResizeHandlePosition::topLeft || handle == ResizeHandlePosition::left ||
        handle == ResizeHandlePosition::bottomLeft;
}

bool movesRightEdge(ResizeHandlePosition handle)
{
    return handle == ResizeHandlePosition::topRight || handle == ResizeHandlePosition::right ||
        handle == ResizeHandlePosition::bottomRight;
}

bool movesTopEdge(ResizeHandlePosition handle)
{
    return handle == ResizeHandlePosition::topLeft || handle == ResizeHandlePosition::top ||
        handle == ResizeHandlePosition::topRight;
}

bool movesBottomEdge(ResizeHandlePosition handle)
{
    return handle == ResizeHandlePosition::bottomLeft || handle == ResizeHandlePosition::bottom ||
        handle == ResizeHandlePosition::bottomRight;
}

std::optional<QRectF> SelectionState::liveSelectionRect() const
{
    if (!m_dragAnchor || !m_dragCurrent)
        return std::nullopt;
    const QPointF a = *m_dragAnchor;
    const QPointF b = *m_dragCurrent;
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

std::optional<QRectF> SelectionState::shownRect() const
{
    return m_phase == Phase::selecting ? liveSelectionRect() : m_selection;
}

void SelectionState::dragStart(QPointF position)
{
    if (m_phase != Phase::selecting)
        return;
    m_dragAnchor = position;
    m_dragCurrent = position;
}

void SelectionState::dragUpdate(QPointF position)
{
    if (m_phase != Phase::selecting || !m_dragAnchor)
        return;
    m_dragCurrent = position;
}

bool SelectionState::dragEnd()
{
    if (m_phase != Phase::selecting)
        return false;
    const std::optional<QRectF> rect = liveSelectionRect();
    if (rect && rect->width() >= kMinimumDrawn && rect->height() >= kMinimumDrawn) {
        m_selection = rect;
        m_phase = Phase::annotating;
        return true;
    }
    dragCancel();
    return false;
}

void SelectionState::dragCancel()
{
    if (m_phase != Phase::selecting)
        return;
    m_dragAnchor.reset();
    m_dragCurrent.reset();
}

void SelectionState::selectFullScreen(QSizeF screen)
{
    m_selection = QRectF(QPointF(0, 0), screen);
    m_dragAnchor.reset();
    m_dragCurrent.reset();
    m_phase = Phase::annotating;
}

void SelectionState::moveSelection(QPointF delta, QSizeF screen)
{
    if (!m_selection)
        return;
    const QRectF r = *m_selection;
    const double dx = bound(delta.x(), -r.left(), screen.width() - r.right());
    const double dy = bound(delta.y(), -r.top(), screen.height() - r.bottom());
    m_selection = r.translated(dx, dy);
}

void SelectionState::resizeSelection(ResizeHandlePosition handle, QPointF delta, QSizeF screen)
{
    if (m_selection)
        m_selection = resized(*m_selection, handle, delta, screen);
}

void SelectionState::resizeSelectionFrom(const QRectF &atPress, ResizeHandlePosition handle,
                                         QPointF offset, QSizeF screen)
{
    if (m_selection)
        m_selection = resized(atPress, handle, offset, screen);
}

QRectF SelectionState::resized(const QRectF &region, ResizeHandlePosition handle, QPointF delta,
                               QSizeF screen)
{
    double left = region.left();
    double right = region.right();
    double top = region.top();
    double bottom = region.bottom();
    if (movesLeftEdge(handle))
        left += delta.x();
    if (movesRightEdge(handle))
        right += delta.x();
    if (movesTopEdge(handle))
        top += delta.y();
    if (movesBottomEdge(handle))
        bottom += delta.y();
    left = std::clamp(left, 0.0, screen.width());
    right = std::clamp(right, 0.0, screen.width());
    top = std::clamp(top, 0.0, screen.height());
    bottom = std::clamp(bottom, 0.0, screen.height());
    // After the clamp, so that the minimum size wins over the window's bounds.
    if (right - left < kMinimumResized) {
        if (movesLeftEdge(handle))
            left = right - kMinimumResized;
        else if (movesRightEdge(handle))
            right = left + kMinimumResized;
    }
    if (bottom - top < kMinimumResized) {
        if (movesTopEdge(handle))
            top = bottom - kMinimumResized;
        else if (movesBottomEdge(handle))
            bottom = top + kMinimumResized;
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPointF SelectionState::reachFarEdges(QPointF position, QSizeF monitor, double devicePixel)
{
    // The last device pixel lies at `edge - devicePixel`: reached when the position is past the
    // middle between it and the one before, or when it is that pixel's position rounded to whole
    // logical pixels, which is how toolkits that report whole logical pixels give it (a pixel
    // before it may round to the same place; the pointer cannot tell them apart).
    const auto reaches = [devicePixel](double at, double edge) {
        return at > edge - 1.5 * devicePixel || at >= std::round(edge - devicePixel);
    };
    if (reaches(position.x(), monitor.width()))
        position.setX(std::max(position.x(), monitor.width()));
    if (reaches(position.y(), monitor.height()))
        position.setY(std::max(position.y(), monitor.height()));
    return position;
}

QPointF SelectionState::clampToSelection(QPointF local) const
{
    if (!m_selection)
        return local;
    return QPointF(std::clamp(local.x(), 0.0, std::max(0.0, m_selection->width())),
                   std::clamp(local.y(), 0.0, std::max(0.0, m_selection->height())));
}

QPointF SelectionState::localToAbsolute(QPointF local) const
{
    if (!m_selection)
        return local;
    return clampToSelection(local) + m_selection->topLeft();
}

} // namespace pictarra::app
