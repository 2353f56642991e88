/*
 * Drives an AnnotationSession through tool choices, drags, taps and history steps, and checks both
 * the state it exposes and how many changed signals it sends. The Session wrapper counts those
 * signals, and take() reads and clears the count, so a check covers just the calls made since the
 * previous take(). A drawing drag runs dragStart, dragUpdate, dragEnd: the unfinished annotation
 * is seen through inProgress() and joins annotations() at dragEnd, as one undo step. List entries
 * are compared by identity, which shows that undo and redo bring back the same objects and not
 * copies.
 */
#include "app/controls/annotation/annotation_session.h"

#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

// A session with a listener that counts notifications.
struct Session
{
    AnnotationSession session;
    int notified = 0;

    // The connection has no receiver object, so it lasts as long as its sender. Sender and counter
    // are members of the same struct, which keeps the captured this valid for that whole time.
    Session()
    {
        QObject::connect(&session, &AnnotationSession::changed, [this] { ++notified; });
    }
    // Returns the count and sets it back to zero in one step, so successive checks do not add up.
    int take() { return std::exchange(notified, 0); }
    // Switches the session to the pen, so a tool chosen earlier is lost. It sends three points:
    // for (0, 0) to (10, 0) they are (0, 0), (5, 0) and (10, 0).
    void drawStroke(QPointF from, QPointF to)
    {
        session.pickPen(false);
        session.dragStart(from);
        session.dragUpdate((from + to) / 2);
        session.dragUpdate(to);
        session.dragEnd();
    }
};

TEST(AnnotationSession, StartsWithTheDefaults)
{
    const AnnotationSession session;
    EXPECT_EQ(session.tool(), std::nullopt);
    EXPECT_EQ(session.drawTool(), AnnotationTool::pen);
    EXPECT_EQ(session.shapeKind(), ShapeKind::rectangle);
    EXPECT_EQ(session.shapeFill(), ShapeFill::none);
    EXPECT_EQ(session.stampKind(), StampKind::check);
    EXPECT_EQ(session.panel(), ToolbarPanel::none);
    EXPECT_EQ(session.color(), 0xFFFF1F1Fu);
    EXPECT_EQ(session.strokeWidth(), 4);
    EXPECT_FALSE(session.erasing());
    EXPECT_FALSE(session.canUndo());
    EXPECT_FALSE(session.canRedo());
    EXPECT_TRUE(session.isEmpty());
    EXPECT_FALSE(session.inProgress().has_value());
}

// Each case gets a fresh session with the draw panel open, so the panel column shows whether the
// choice closes it, keeps it or swaps it for another.
TEST(AnnotationSession, ToolChoices)
{
    struct Case
    {
        const char *what;
        std::function<void(AnnotationSession &)> choose;
        std::optional<AnnotationTool> tool;
        // The last pen, highlighter or shape picked. The eraser and the stamp leave it alone, so
        // those cases still expect the default pen.
        AnnotationTool drawTool;
        ToolbarPanel panel; // starting from the draw panel open
    };
    const Case cases[] = {
        { "setTool(eraser)", [](auto &s) { s.setTool(AnnotationTool::eraser); },
          AnnotationTool::eraser, AnnotationTool::pen, ToolbarPanel::none },
        { "setTool(none)", [](auto &s) { s.setTool(std::nullopt); }, std::nullopt,
          AnnotationTool::pen, ToolbarPanel::none },
        { "pickPen(highlighter)", [](auto &s) { s.pickPen(true); }, AnnotationTool::highlighter,
          AnnotationTool::highlighter, ToolbarPanel::none },
        { "pickPen(pen)", [](auto &s) { s.pickPen(false); }, AnnotationTool::pen,
          AnnotationTool::pen, ToolbarPanel::none },
        { "pickShape", [](auto &s) { s.pickShape(ShapeKind::arrow, ShapeFill::solid); },
          AnnotationTool::shape, AnnotationTool::shape, ToolbarPanel::none },
        { "pickStamp", [](auto &s) { s.pickStamp(StampKind::star); }, AnnotationTool::stamp,
          AnnotationTool::pen, ToolbarPanel::none },
        { "setColor", [](auto &s) { s.setColor(0xFF00FF00); }, std::nullopt, AnnotationTool::pen,
          ToolbarPanel::none },
        { "setStrokeWidth keeps the panel open", [](auto &s) { s.setStrokeWidth(9); }, std::nullopt,
          AnnotationTool::pen, ToolbarPanel::draw },
        { "setPanel", [](auto &s) { s.setPanel(ToolbarPanel::color); }, std::nullopt,
          AnnotationTool::pen, ToolbarPanel::color },
        { "closePanel", [](auto &s) { s.closePanel(); }, std::nullopt, AnnotationTool::pen,
          ToolbarPanel::none },
    };
    for (const Case &c : cases) {
        Session s;
        s.session.setPanel(ToolbarPanel::draw);
        // Drops the notification caused by opening the panel, leaving only those of the choice
        // itself.
        s.take();
        c.choose(s.session);
        EXPECT_EQ(s.session.tool(), c.tool) << c.what;
        EXPECT_EQ(s.session.drawTool(), c.drawTool) << c.what;
        EXPECT_EQ(s.session.panel(), c.panel) << c.what;
        // One call gives one notification, even where it changes the tool, the draw tool and the
        // panel together. A listener therefore does not see a half-made choice.
        EXPECT_EQ(s.take(), 1) << c.what;
    }

    // The choices now follow each other on one session, to show that they are kept side by side:
    // picking a stamp or a colour does not reset the shape, and setting the width does not reset
    // the colour.
    Session s;
    s.session.pickShape(ShapeKind::diamond, ShapeFill::tint);
    s.session.pickStamp(StampKind::question);
    s.session.setColor(0x80123456);
    s.session.setStrokeWidth(6);
    EXPECT_EQ(s.session.shapeKind(), ShapeKind::diamond);
    EXPECT_EQ(s.session.shapeFill(), ShapeFill::tint);
    EXPECT_EQ(s.session.drawTool(), AnnotationTool::shape); // a stamp is not a draw tool
    EXPECT_EQ(s.session.stampKind(), StampKind::question);
    EXPECT_EQ(s.session.color(), 0x80123456u);
    EXPECT_EQ(s.session.strokeWidth(), 6);
    s.take();
    s.session.closePanel(); // nothing open: nothing to tell
    EXPECT_EQ(s.take(), 0);
}

TEST(AnnotationSession, DrawingAShapeAndAStroke)
{
    Session s;
    s.session.setColor(0xFF0000FF);
    s.session.setStrokeWidth(6);
    s.session.pickShape(ShapeKind::ellipse, ShapeFill::tint);
    // Opening a panel does not change the tool, so the drag below still draws the ellipse; the
    // panel is open only so that dragStart has something to close.
    s.session.setPanel(ToolbarPanel::stamp);
    s.take();

    s.session.dragStart({ 10, 20 });
    EXPECT_EQ(s.session.panel(), ToolbarPanel::none);
    EXPECT_FALSE(s.session.isEmpty()); // before anything is committed
    s.session.dragUpdate({ 30, 40 });
    s.session.dragUpdate({ 50, 25 });
    // A shape keeps its start and the latest point only: the (30, 40) of the first update has been
    // replaced by (50, 25).
    const auto &shape = std::get<ShapeAnnotation>(*s.session.inProgress());
    EXPECT_EQ(shape.start, QPointF(10, 20));
    EXPECT_EQ(shape.end, QPointF(50, 25));
    EXPECT_FALSE(s.session.canUndo());
    s.session.dragEnd();
    // One for dragStart, one for each of the two updates and one for dragEnd. Closing the panel at
    // the start is part of the first and adds none of its own.
    EXPECT_EQ(s.take(), 4);
    ASSERT_EQ(s.session.annotations().size(), 1u);
    EXPECT_FALSE(s.session.inProgress().has_value());
    const auto &committed = std::get<ShapeAnnotation>(*s.session.annotations()[0]);
    EXPECT_EQ(committed.kind, ShapeKind::ellipse);
    EXPECT_EQ(committed.fill, ShapeFill::tint);
    EXPECT_EQ(committed.color, 0xFF0000FFu);
    EXPECT_EQ(committed.strokeWidth, 6);
    EXPECT_EQ(committed.end, QPointF(50, 25));

    s.session.pickPen(true);
    // Unlike the shape, a freehand stroke collects its points, so the middle one at (2, 2) must
    // still be there after the commit.
    s.session.dragStart({ 1, 1 });
    s.session.dragUpdate({ 2, 2 });
    s.session.dragUpdate({ 3, 1 });
    s.session.dragEnd();
    const auto &stroke = std::get<FreehandAnnotation>(*s.session.annotations().back());
    EXPECT_TRUE(stroke.highlighter);
    EXPECT_EQ(stroke.points, (std::vector<QPointF> { { 1, 1 }, { 2, 2 }, { 3, 1 } }));
    EXPECT_EQ(s.session.undoStack().size(), 2u);
}

TEST(AnnotationSession, DragsThatDrawNothing)
{
    // Covers no tool at all and the two tools that place something without a drag: stamps come
    // from tap() and texts from addText().
    for (const std::optional<AnnotationTool> tool :
         { std::optional<AnnotationTool>(), std::optional(AnnotationTool::text),
           std::optional(AnnotationTool::stamp) }) {
        Session s;
        s.session.setTool(tool);
        s.take();
        s.session.dragStart({ 5, 5 }); // notifies (the panel may have closed)
        s.session.dragUpdate({ 9, 9 });
        s.session.dragEnd();
        // The one notification is from dragStart. With nothing in progress, dragUpdate and dragEnd
        // must stay silent.
        EXPECT_EQ(s.take(), 1);
        EXPECT_TRUE(s.session.isEmpty());
        EXPECT_FALSE(s.session.canUndo());
    }
}

TEST(AnnotationSession, ANewDragDropsTheUnfinishedOne)
{
    Session s;
    s.session.pickPen(false);
    s.session.dragStart({ 0, 0 });
    s.session.dragUpdate({ 5, 5 });
    // Starts again without a dragEnd, so the points (0, 0) and (5, 5) are discarded and not
    // committed.
    s.session.dragStart({ 50, 50 });
    // Ends without an update: a stroke of a single point is still committed.
    s.session.dragEnd();
    ASSERT_EQ(s.session.annotations().size(), 1u);
    EXPECT_EQ(std::get<FreehandAnnotation>(*s.session.annotations()[0]).points,
              std::vector<QPointF> { QPointF(50, 50) });
    // The dropped drag must not leave a step behind, or one undo would seem to do nothing.
    EXPECT_EQ(s.session.undoStack().size(), 1u);
}

TEST(AnnotationSession, UndoAndRedoHistory)
{
    Session s;
    s.drawStroke({ 0, 0 }, { 10, 0 });
    s.drawStroke({ 0, 20 }, { 10, 20 });
    // A copy of the list, not a reference, so it keeps both entries when undo shortens the
    // session's own list. The entries themselves are shared.
    const AnnotationList two = s.session.annotations();

    s.take();
    s.session.undo();
    EXPECT_EQ(s.take(), 1);
    EXPECT_EQ(s.session.annotations().size(), 1u);
    EXPECT_EQ(s.session.annotations()[0], two[0]); // the very same object, shared
    EXPECT_TRUE(s.session.canRedo());
    s.session.redo();
    EXPECT_EQ(s.session.annotations(), two);

    // Drawing after an undo drops what could have been redone.
    s.session.undo();
    // Takes the place of the undone second stroke: the list again holds two entries, the first
    // stroke and this one, and the old second one can no longer be reached.
    s.drawStroke({ 0, 40 }, { 10, 40 });
    EXPECT_FALSE(s.session.canRedo());
    EXPECT_EQ(s.session.annotations().size(), 2u);

    // Nothing to undo or redo: nothing happens, nothing is told.
    Session fresh;
    fresh.session.undo();
    fresh.session.redo();
    EXPECT_EQ(fresh.take(), 0);
}

TEST(AnnotationSession, ClearAllIsOneStepBothWays)
{
    Session s;
    s.drawStroke({ 0, 0 }, { 10, 0 });
    s.drawStroke({ 0, 20 }, { 10, 20 });
    s.drawStroke({ 0, 40 }, { 10, 40 });
    const AnnotationList three = s.session.annotations();
    s.session.clearAll();
    EXPECT_TRUE(s.session.isEmpty());
    // A single undo brings back all three strokes, so clearing is not recorded as three separate
    // removals.
    s.session.undo();
    EXPECT_EQ(s.session.annotations(), three);
    s.session.redo();
    EXPECT_TRUE(s.session.annotations().empty());

    // The redo above left the list empty while the history still has steps, so this shows that
    // clearAll looks at the annotations and not at the history.
    const std::size_t steps = s.session.undoStack().size();
    s.take();
    s.session.clearAll(); // nothing to clear: no step, no notification
    EXPECT_EQ(s.session.undoStack().size(), steps);
    EXPECT_EQ(s.take(), 0);
}

TEST(AnnotationSession, UndoDuringADragKeepsTheStrokeBeingDrawn)
{
    Session s;
    s.drawStroke({ 0, 0 }, { 10, 0 });
    s.session.dragStart({ 0, 50 });
    s.session.dragUpdate({ 20, 50 });
    // Takes back the committed first stroke and not the one under the pointer, which goes on
    // collecting points.
    s.session.undo();
    EXPECT_TRUE(s.session.annotations().empty());
    EXPECT_TRUE(s.session.inProgress().has_value());
    s.session.dragUpdate({ 30, 50 });
    s.session.dragEnd();
    ASSERT_EQ(s.session.annotations().size(), 1u);
    EXPECT_EQ(std::get<FreehandAnnotation>(*s.session.annotations()[0]).points.back(),
              QPointF(30, 50));
    // Committing the dragged stroke counts as new drawing, so the first stroke, undone in
    // mid-drag, can no longer be redone.
    EXPECT_FALSE(s.session.canRedo());
}

TEST(AnnotationSession, ErasingByDragRemovesTheTopmostOnePerMove)
{
    Session s;
    s.session.pickShape(ShapeKind::rectangle, ShapeFill::solid);
    // Three filled squares, from (0, 0), (10, 10) and (20, 20), each 100 wide. All of them cover
    // the points near (50, 50), so only the stacking order decides which one is hit.
    for (const double offset : { 0.0, 10.0, 20.0 }) {
        s.session.dragStart({ offset, offset });
        s.session.dragUpdate({ 100 + offset, 100 + offset });
        s.session.dragEnd();
    }
    const AnnotationList drawn = s.session.annotations();
    s.session.setTool(AnnotationTool::eraser);
    s.take();

    s.session.dragStart({ 50, 50 }); // removes the topmost (last drawn)
    EXPECT_TRUE(s.session.erasing());
    EXPECT_EQ(s.session.annotations(), (AnnotationList { drawn[0], drawn[1] }));
    EXPECT_EQ(s.take(), 2); // the removal, then the drag start
    s.session.dragUpdate({ 51, 50 });
    EXPECT_EQ(s.session.annotations(), (AnnotationList { drawn[0] }));
    s.session.dragUpdate({ 300, 300 }); // a miss: nothing told
    // The hit at (51, 50) accounts for this one; the miss at (300, 300) lies outside all three
    // squares and adds none.
    EXPECT_EQ(s.take(), 1);
    s.session.dragUpdate({ 52, 50 });
    EXPECT_TRUE(s.session.annotations().empty());
    s.session.dragEnd();
    EXPECT_FALSE(s.session.erasing());
    // Only the removal at (52, 50) is counted, so ending an eraser drag sends nothing.
    EXPECT_EQ(s.take(), 1);

    // Each removal is its own step.
    s.session.undo();
    EXPECT_EQ(s.session.annotations(), (AnnotationList { drawn[0] }));
    s.session.undo();
    s.session.undo();
    EXPECT_EQ(s.session.annotations(), drawn);
}

TEST(AnnotationSession, Taps)
{
    Session s;
    s.session.setStrokeWidth(9);
    s.session.pickStamp(StampKind::heart);
    s.session.setPanel(ToolbarPanel::color);
    s.take();
    s.session.tap({ 40, 30 });
    EXPECT_EQ(s.session.panel(), ToolbarPanel::none);
    // Adding the stamp and closing the panel are told together, in one notification.
    EXPECT_EQ(s.take(), 1);
    const auto &stamp = std::get<StampAnnotation>(*s.session.annotations().back());
    EXPECT_EQ(stamp.kind, StampKind::heart);
    EXPECT_EQ(stamp.center, QPointF(40, 30));
    EXPECT_EQ(stamp.size, 56);
    // The width of 9 set above is not passed on to the stamp, which carries 0.
    EXPECT_EQ(stamp.strokeWidth, 0);

    s.session.addText({ 5, 6 }, QStringLiteral("Note"));
    const auto &text = std::get<TextAnnotation>(*s.session.annotations().back());
    EXPECT_EQ(text.fontSize, 32);
    EXPECT_EQ(text.position, QPointF(5, 6));
    EXPECT_EQ(text.text, QStringLiteral("Note"));
    // The stamp and the text are one undo step each.
    EXPECT_EQ(s.session.undoStack().size(), 2u);

    // The pen adds nothing on a tap but closes the panel and tells so.
    s.session.pickPen(false);
    s.session.setPanel(ToolbarPanel::draw);
    s.take();
    s.session.tap({ 1, 1 });
    EXPECT_EQ(s.session.panel(), ToolbarPanel::none);
    EXPECT_EQ(s.take(), 1);
    EXPECT_EQ(s.session.annotations().size(), 2u);

    // The eraser removes what it hits; a miss with a panel open still tells about the panel.
    s.session.setTool(AnnotationTool::eraser);
    s.take();
    s.session.tap({ 500, 500 });
    // A miss with no panel open changes nothing, so nothing is told. The same tap is repeated
    // below with a panel open, where closing it is the change.
    EXPECT_EQ(s.take(), 0);
    s.session.setPanel(ToolbarPanel::draw);
    s.take();
    s.session.tap({ 500, 500 });
    EXPECT_EQ(s.session.panel(), ToolbarPanel::none);
    EXPECT_EQ(s.take(), 1);
    s.session.tap({ 40, 30 });
    EXPECT_EQ(s.take(), 1);
    // One tap removes one annotation at most: of the stamp and the text, one is left.
    EXPECT_EQ(s.session.annotations().size(), 1u);
}

} // namespace
} // namespace pictarra::app
