#pragma once

#include "app/models/selection_state.h"

#include <QRectF>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace pictarra::app {

class SelectionHandle;

// The eight resize handles on the committed region's corners and edge midpoints: small teal
// discs with a white ring, each taking the pointer within 5.5 px of its point (above whatever
// lies under it), showing the resize pointer of its direction, and reporting each drag with the
// handle it belongs to.
class SelectionHandles
{
public:
    struct Handlers
    {
        // A drag on `handle` begins.
        std::function<void(ResizeHandlePosition handle)> start;
        // `offset`: the pointer's whole movement since the press; `pointer`: where it is now, in
        // the parent's coordinates (it may lie outside the parent).
        std::function<void(ResizeHandlePosition handle, QPointF offset, QPointF pointer)> update;
    };

    static constexpr double kHitBox = 11;
    static constexpr double kDisc = 9;
    static constexpr double kRing = 1.5;
    static constexpr QRgb kFill = 0xFF3FBCC9;
    static constexpr std::array<ResizeHandlePosition, 8> kAll {
        ResizeHandlePosition::topLeft,     ResizeHandlePosition::top,
        ResizeHandlePosition::topRight,    ResizeHandlePosition::right,
        ResizeHandlePosition::bottomRight, ResizeHandlePosition::bottom,
        ResizeHandlePosition::bottomLeft,  ResizeHandlePosition::left,
    };

    // The handles are children of `parent`, hidden until a region is set.
    SelectionHandles(QWidget *parent, Handlers handlers);

    // Places the handles on `region`; none hides them.
    void setRegion(const std::optional<QRectF> &region);
    // Puts the handles above the parent's other children.
    void raise();

    QWidget *handle(ResizeHandlePosition position) const;

    static QPointF handlePoint(ResizeHandlePosition position, const QRectF &region);
    // The area around a handle's point that takes the pointer.
    static QRectF hitBox(ResizeHandlePosition position, const QRectF &region);
    static Qt::CursorShape cursorShape(ResizeHandlePosition position);

private:
    std::array<SelectionHandle *, 8> m_handles {};
};

} // namespace pictarra::app
