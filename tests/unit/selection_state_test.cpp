/*
 * Checks how a capture region is drawn, moved and resized, and which command a key press gives.
 * SelectionState starts in the selecting phase; a drag of sufficient size or a full-screen choice
 * commits a region and switches it to annotating, after which further drags are ignored. Moving
 * and resizing act on the committed region and take the window size with each call. The key table
 * needs no SelectionState: captureKeyAction decides from the key, the modifiers, the repeat flag
 * and a small context.
 */
#include "app/screens/capture/capture_keys.h"
#include "app/models/selection_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the same namespace
// as QRectF. The Qt macros provide that when Qt is built inside a namespace of its own. Without
// this function a failed comparison would not show readable coordinates.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
}
QT_END_NAMESPACE

namespace pictarra::app {
namespace {

constexpr QSizeF kScreen(1000, 600);
using H = ResizeHandlePosition;

// Commits the region through a real drag, so the state has passed through the same steps as in
// use. The region must be at least 12 on each side, or dragEnd() refuses it and the expectation
// here fails.
SelectionState committed(const QRectF &region)
{
    SelectionState state;
    state.dragStart(region.topLeft());
    state.dragUpdate(region.bottomRight());
    EXPECT_TRUE(state.dragEnd());
    return state;
}

TEST(SelectionState, ADragBecomesTheRegionFromTwelvePixelsOn)
{
    struct Case
    {
        QPointF from, to;
        std::optional<QRectF> region; // none: dropped
    };
    // Both sides have to reach 12: 11.9 in either one drops the drag even though the other side is
    // 40. The corners are put in order, so the direction of the drag does not matter.
    const Case cases[] = {
        { { 100, 100 }, { 112, 140 }, QRectF(100, 100, 12, 40) },
        { { 100, 100 }, { 111.9, 140 }, std::nullopt },
        { { 100, 100 }, { 140, 111.9 }, std::nullopt },
        { { 100, 100 }, { 100, 100 }, std::nullopt },
        // From bottom-right to top-left: the same region as the other way round.
        { { 300, 250 }, { 100, 100 }, QRectF(100, 100, 200, 150) },
        { { 300, 100 }, { 100, 250 }, QRectF(100, 100, 200, 150) },
    };
    for (const Case &c : cases) {
        SelectionState state;
        state.dragStart(c.from);
        // The press alone already shows a rectangle, of zero size at the pointer.
        EXPECT_EQ(state.shownRect(), QRectF(c.from, QSizeF(0, 0)));
        state.dragUpdate(c.to);
        // dragEnd() both finishes the drag and tells whether a region was committed; the selection
        // and the phase must agree with that answer.
        EXPECT_EQ(state.dragEnd(), c.region.has_value());
        EXPECT_EQ(state.selection(), c.region);
        EXPECT_EQ(state.phase(), c.region ? Phase::annotating : Phase::selecting);
        if (!c.region) {
            // Back to the full scrim, still selecting.
            EXPECT_EQ(state.shownRect(), std::nullopt);
            // A leftover anchor would make the state look as if a drag were still running.
            EXPECT_EQ(state.dragAnchor(), std::nullopt);
        }
    }
}

TEST(SelectionState, ACancelledDragDropsTheLiveRectangleAndAnnotatingIsFinal)
{
    SelectionState state;
    state.dragStart({ 10, 10 });
    state.dragUpdate({ 200, 200 });
    state.dragCancel();
    EXPECT_EQ(state.shownRect(), std::nullopt);
    EXPECT_EQ(state.phase(), Phase::selecting);

    state = committed(QRectF(10, 10, 100, 100));
    // This drag is well above the minimum size, so only the annotating phase can be the reason it
    // is refused. The first region must come through unchanged.
    state.dragStart({ 500, 500 });
    state.dragUpdate({ 600, 600 });
    EXPECT_FALSE(state.dragEnd());
    EXPECT_EQ(state.selection(), QRectF(10, 10, 100, 100));
    EXPECT_EQ(state.phase(), Phase::annotating);
}

TEST(SelectionState, FullScreenSelectsTheWholeWindow)
{
    SelectionState state;
    // The drag is left unfinished on purpose: choosing the full screen has to end it and clear its
    // anchor as well.
    state.dragStart({ 10, 10 });
    state.selectFullScreen(kScreen);
    EXPECT_EQ(state.phase(), Phase::annotating);
    EXPECT_EQ(state.selection(), QRectF(QPointF(0, 0), kScreen));
    EXPECT_EQ(state.dragAnchor(), std::nullopt);
}

TEST(SelectionState, MovingKeepsTheSizeAndStopsFlushWithTheWindowEdges)
{
    SelectionState state = committed(QRectF(100, 100, 200, 150));
    state.moveSelection({ 30, -20 }, kScreen);
    EXPECT_EQ(state.selection(), QRectF(130, 80, 200, 150));
    // Into the bottom-right corner and beyond: flush with both edges.
    state.moveSelection({ 5000, 5000 }, kScreen);
    // The largest origin is the window size less the region size: 1000 - 200 = 800 and 600 - 150 =
    // 450.
    EXPECT_EQ(state.selection(), QRectF(800, 450, 200, 150));
    state.moveSelection({ 10, 10 }, kScreen);
    EXPECT_EQ(state.selection(), QRectF(800, 450, 200, 150));
    // Only the blocked direction is absorbed.
    state.moveSelection({ 10, -50 }, kScreen);
    // x is already at its limit and stays 800, while y still moves from 450 to 400.
    EXPECT_EQ(state.selection(), QRectF(800, 400, 200, 150));
    state.moveSelection({ -5000, -5000 }, kScreen);
    EXPECT_EQ(state.selection(), QRectF(0, 0, 200, 150));

    SelectionState none;
    // Before a region is committed, moving and resizing do nothing; they must not create one.
    none.moveSelection({ 10, 10 }, kScreen);
    none.resizeSelection(H::right, { 10, 10 }, kScreen);
    EXPECT_EQ(none.selection(), std::nullopt);
}

TEST(SelectionState, ResizeMovesTheHandlesEdgesWithinTheWindowAndKeeps24Pixels)
{
    struct Case
    {
        const char *what;
        QRectF region;
        H handle;
        QPointF delta;
        QRectF expected;
    };
    // The edge opposite the handle stays fixed. With the right edge at 300, a left handle pushed
    // too far stops at 300 - 24 = 276. The window limit is applied before the minimum: for x
    // 10..22 the left edge would stop at 0, leaving 22, so it goes on to 22 - 24 = -2. The minimum
    // concerns only the dimension being resized, which is why a region 12 wide keeps that width
    // under a top handle.
    const Case cases[] = {
        { "corner moves two edges",
          { 100, 100, 200, 150 },
          H::topLeft,
          { -10, -20 },
          { 90, 80, 210, 170 } },
        { "mid-edge handle moves one",
          { 100, 100, 200, 150 },
          H::right,
          { 30, 40 },
          { 100, 100, 230, 150 } },
        { "left handle past the right edge stops 24 wide, right edge fixed",
          { 100, 100, 200, 150 },
          H::left,
          { 400, 0 },
          { 276, 100, 24, 150 } },
        { "right handle past the left edge",
          { 100, 100, 200, 150 },
          H::right,
          { -400, 0 },
          { 100, 100, 24, 150 } },
        { "top handle at 24 high grows upwards",
          { 100, 100, 200, 24 },
          H::top,
          { 0, -10 },
          { 100, 90, 200, 34 } },
        { "top handle at 24 high moving down stays",
          { 100, 100, 200, 24 },
          H::top,
          { 0, 10 },
          { 100, 100, 200, 24 } },
        { "bottom handle past the top",
          { 100, 100, 200, 150 },
          H::bottomLeft,
          { 0, -400 },
          { 100, 100, 200, 24 } },
        { "a top handle leaves the width alone",
          { 100, 100, 12, 150 },
          H::top,
          { 0, -5 },
          { 100, 95, 12, 155 } },
        { "edges stop at the window",
          { 100, 100, 200, 150 },
          H::bottomRight,
          { 5000, 5000 },
          { 100, 100, 900, 500 } },
        { "the minimum wins over the window: negative left",
          { 10, 100, 12, 150 },
          H::left,
          { -50, 0 },
          { -2, 100, 24, 150 } },
        { "and a top above the window",
          { 100, 5, 200, 12 },
          H::topRight,
          { 0, -40 },
          { 100, -7, 200, 24 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Regions from 12 px on can be drawn; below 24 px only a drag leaves them.
        SelectionState state = committed(c.region);
        // The offset here is relative to the current region, unlike resizeSelectionFrom() below,
        // which starts from a region it is given.
        state.resizeSelection(c.handle, c.delta, kScreen);
        EXPECT_EQ(state.selection(), c.expected);
    }
}

TEST(SelectionState, AHandleDragResizesFromThePressedRegionByTheWholeOffset)
{
    // Each update stands on its own: whatever an earlier one clamped is not carried along.
    struct Case
    {
        const char *what;
        H handle;
        std::vector<QPointF> offsets; // successive updates of one drag
        QRectF expected;
    };
    const QRectF region(100, 100, 200, 150);
    // In the first case 400 pushes the left edge to its stop at 276. The next offset, -40, counts
    // from the pressed edge at 100 and gives 60; counted from the clamped edge it would give 236.
    // In the last case the bottom edge at 250 goes to 150, leaving a height of 50, whatever the
    // earlier stop at 24 was.
    const Case cases[] = {
        { "left past the right edge and back",
          H::left,
          { { 400, 0 }, { -40, 0 } },
          { 60, 100, 240, 150 } },
        { "right out of the window and back",
          H::right,
          { { 2000, 0 }, { 50, 0 } },
          { 100, 100, 250, 150 } },
        { "right to a neighbour on the left and back",
          H::right,
          { { -3000, 0 }, { 10, 0 } },
          { 100, 100, 210, 150 } },
        { "corner up past the window's top and back",
          H::topLeft,
          { { 0, -500 }, { -5, -20 } },
          { 95, 80, 205, 170 } },
        { "bottom through the minimum and back",
          H::bottom,
          { { 0, -300 }, { 0, -100 } },
          { 100, 100, 200, 50 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SelectionState state = committed(region);
        for (const QPointF &offset : c.offsets)
            state.resizeSelectionFrom(region, c.handle, offset, kScreen);
        EXPECT_EQ(state.selection(), c.expected);
    }
}

TEST(SelectionState, TheLastDevicePixelReachesTheMonitorsFarEdge)
{
    // A 1920 x 1080 monitor: the pointer's last position is physical 1919,1079. It arrives
    // divided by the scale, or (as Qt's X11 back end gives it) rounded to whole logical pixels.
    const auto exact = [](QPointF physical, double scale) { return physical / scale; };
    // Rounding can leave the position a whole logical pixel short of the edge. At scale 1.25, 1919
    // / 1.25 = 1535.2 becomes 1535 on a monitor 1536 wide, although one device pixel is only 0.8.
    const auto rounded = [](QPointF physical, double scale) {
        return QPointF(std::round(physical.x() / scale), std::round(physical.y() / scale));
    };
    for (double scale : { 1.0, 1.25, 1.5, 1.75, 2.0 }) {
        using Report = std::function<QPointF(QPointF, double)>;
        // The two lambdas have different types, so std::function is what lets them share one list.
        for (const auto &[how, report] :
             { std::pair<const char *, Report> { "exact", exact }, { "rounded", rounded } }) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << ", " << how);
            const QSizeF monitor(1920 / scale, 1080 / scale);
            // One device pixel expressed in logical units, 0.8 at scale 1.25.
            const double pixel = 1 / scale;
            const QPointF far(monitor.width(), monitor.height());
            EXPECT_EQ(SelectionState::reachFarEdges(report({ 1919, 1079 }, scale), monitor, pixel),
                      far);
            // The two axes are handled separately: x reaches the edge while y stays as reported.
            EXPECT_EQ(SelectionState::reachFarEdges(report({ 1919, 500 }, scale), monitor, pixel),
                      QPointF(far.x(), report({ 1919, 500 }, scale).y()));
            // Well before the last pixel, and the first: as they are.
            for (const QPointF physical : { QPointF(1916, 1076), QPointF(0, 0), QPointF(960, 540) })
                EXPECT_EQ(SelectionState::reachFarEdges(report(physical, scale), monitor, pixel),
                          report(physical, scale));
        }
        // Given exactly, the pixel before the last is not the last.
        EXPECT_EQ(SelectionState::reachFarEdges(QPointF(1918, 1078) / scale,
                                                QSizeF(1920 / scale, 1080 / scale), 1 / scale),
                  QPointF(1918, 1078) / scale);
    }
}

TEST(SelectionState, PositionsAreClampedIntoTheRegion)
{
    const SelectionState state = committed(QRectF(100, 50, 200, 100));
    // Positions are relative to the region's top-left corner, so the allowed range is 0..200 by
    // 0..100.
    EXPECT_EQ(state.clampToSelection({ 20, 30 }), QPointF(20, 30));
    EXPECT_EQ(state.clampToSelection({ -5, 300 }), QPointF(0, 100));
    // The position is clamped first and then shifted by the region's origin: 250 becomes 200 and
    // then 300, -1 becomes 0 and then 50.
    EXPECT_EQ(state.localToAbsolute({ 250, -1 }), QPointF(300, 50));
    EXPECT_EQ(state.localToAbsolute({ 20, 30 }), QPointF(120, 80));
}

TEST(CaptureKeys, Table)
{
    using C = CaptureKeyCommand;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const CaptureKeyContext plain { .annotating = true };
    // The panel is marked open too, so the Escape row shows that cancelling the text edit comes
    // before closing the panel.
    const CaptureKeyContext text { .textFieldOpen = true, .panelOpen = true, .annotating = true };
    const CaptureKeyContext panel { .panelOpen = true, .annotating = true };
    const CaptureKeyContext selecting {};
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        CaptureKeyContext context;
        C command;
        QPointF delta;
    };
    // Escape undoes one layer at a time: text edit, panel, then the whole capture. Held-down
    // Escape and undo are ignored, while arrows repeat. Undo and redo need Ctrl; Shift turns Z
    // into redo, and extra Alt or Meta changes nothing. For arrows, Shift makes the step 10
    // instead of 1 and Ctrl resizes instead of moving.
    const Case cases[] = {
        { Qt::Key_Escape, none, false, text, C::cancelTextEdit, {} },
        { Qt::Key_Escape, none, false, panel, C::closePanel, {} },
        { Qt::Key_Escape, none, false, plain, C::close, {} },
        { Qt::Key_Escape, none, false, selecting, C::close, {} },
        { Qt::Key_Escape, none, true, plain, C::none, {} },
        { Qt::Key_Z, ctrl, false, selecting, C::undo, {} },
        { Qt::Key_Z, ctrl | Qt::AltModifier | Qt::MetaModifier, false, plain, C::undo, {} },
        { Qt::Key_Z, ctrlShift, false, plain, C::redo, {} },
        { Qt::Key_Y, ctrl, false, plain, C::redo, {} },
        { Qt::Key_Y, ctrlShift, false, plain, C::redo, {} },
        { Qt::Key_Z, ctrl, true, plain, C::none, {} },
        { Qt::Key_Z, none, false, plain, C::none, {} },
        { Qt::Key_Z, Qt::ShiftModifier, false, plain, C::none, {} },
        { Qt::Key_Y, Qt::AltModifier, false, plain, C::none, {} },
        { Qt::Key_A, ctrl, false, plain, C::none, {} },
        // The arrows nudge the committed region, also while held down.
        { Qt::Key_Left, none, false, plain, C::moveSelection, { -1, 0 } },
        { Qt::Key_Right, Qt::ShiftModifier, true, plain, C::moveSelection, { 10, 0 } },
        { Qt::Key_Up, none, true, panel, C::moveSelection, { 0, -1 } },
        { Qt::Key_Down, Qt::ShiftModifier, false, plain, C::moveSelection, { 0, 10 } },
        { Qt::Key_Right, ctrl, false, plain, C::resizeSelection, { 1, 0 } },
        { Qt::Key_Up, ctrlShift, true, plain, C::resizeSelection, { 0, -10 } },
        // ...but not before there is one, nor while text is typed.
        { Qt::Key_Left, none, false, selecting, C::none, {} },
        { Qt::Key_Left, none, false, text, C::none, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << std::hex << c.key << " modifiers "
                                          << c.modifiers.toInt() << " repeat " << c.repeat);
        const CaptureKeyAction action = captureKeyAction(c.key, c.modifiers, c.repeat, c.context);
        EXPECT_EQ(action.command, c.command);
        // The delta is compared for the other commands as well, where it has to be zero.
        EXPECT_EQ(action.delta, c.delta);
    }
}

} // namespace
} // namespace pictarra::app
