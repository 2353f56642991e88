#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace pictarra::app {

// Whether the capture editor is still waiting for a region or already working on one. There is
// no way back: a new region needs a new capture.
enum class Phase { selecting, annotating };

// The eight resize handles, clockwise from the top-left corner.
enum class ResizeHandlePosition {
    topLeft,
    top,
    topRight,
    right,
    bottomRight,
    bottom,
    bottomLeft,
    left
};

// Which edges of the region a handle moves: corners two, mid-edge handles one.
bool movesLeftEdge(ResizeHandlePosition handle);
bool movesRightEdge(ResizeHandlePosition handle);
bool movesTopEdge(ResizeHandlePosition handle);
bool movesBottomEdge(ResizeHandlePosition handle);

// The capture editor's region: drawn by a drag while selecting, then moved and resized while
// annotating. Positions are logical pixels of the editor window; `screen` is the window's size,
// the bounds every move and resize is kept in.
class SelectionState
{
public:
    // A drawn region narrower or lower than this is dropped.
    static constexpr double kMinimumDrawn = 12;
    // Resizing never makes the region smaller than this in either direction.
    static constexpr double kMinimumResized = 24;

    Phase phase() const { return m_phase; }
    const std::optional<QPointF> &dragAnchor() const { return m_dragAnchor; }
    const std::optional<QPointF> &dragCurrent() const { return m_dragCurrent; }
    // The committed region, set when annotating begins.
    const std::optional<QRectF> &selection() const { return m_selection; }
    // A drag on the region is moving it.
    bool movingSelection() const { return m_movingSelection; }
    void setMovingSelection(bool moving) { m_movingSelection = moving; }

    // The rectangle spanned by the current selection drag, normalised; none outside a drag.
    std::optional<QRectF> liveSelectionRect() const;
    // What the editor shows as the region: the live rectangle while selecting, the committed
    // region while annotating.
    std::optional<QRectF> shownRect() const;

    // The selection drag; ignored once annotating.
    void dragStart(QPointF position);
    void dragUpdate(QPointF position);
    // Commits the live rectangle when it is large enough and returns whether it did; otherwise
    // the drag is dropped and selecting goes on.
    bool dragEnd();
    void dragCancel();

    // The whole window becomes the region (record mode's "Full screen").
    void selectFullScreen(QSizeF screen);

    // Shifts the region by `delta`, as far as the window allows; it keeps its size.
    void moveSelection(QPointF delta, QSizeF screen);
    // Moves the handle's edges by `delta`, keeps them in the window, then enforces the minimum
    // size, which wins over the window's bounds. One step from the region as it is (the keyboard).
    void resizeSelection(ResizeHandlePosition handle, QPointF delta, QSizeF screen);
    // A handle's drag: the region it started from, resized by the pointer's whole movement since
    // the press. The clamps of earlier updates are not carried along, so the edge stays with the
    // pointer when it comes back from beyond the window or the minimum size.
    void resizeSelectionFrom(const QRectF &atPress, ResizeHandlePosition handle, QPointF offset,
                             QSizeF screen);
    static QRectF resized(const QRectF &region, ResizeHandlePosition handle, QPointF delta,
                          QSizeF screen);

    // The pointer cannot go past the last device pixel of the monitor: a position on the last
    // column or row (`devicePixel` logical pixels wide) stands for the monitor's far edge (its
    // exact logical size), so that a drag can take in that column or row.
    static QPointF reachFarEdges(QPointF position, QSizeF monitor, double devicePixel);

    // A position relative to the region's top-left, clamped into the region.
    QPointF clampToSelection(QPointF local) const;
    // The same, in window coordinates.
    QPointF localToAbsolute(QPointF local) const;

private:
    Phase m_phase = Phase::selecting;
    std::optional<QPointF> m_dragAnchor;
    std::optional<QPointF> m_dragCurrent;
    std::optional<QRectF> m_selection;
    bool m_movingSelection = false;
};

} // namespace pictarra::app
