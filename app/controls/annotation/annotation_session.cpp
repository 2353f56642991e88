/*
 * Turns pointer input and toolbar choices into edits of the annotation list. A drag builds one
 * annotation in `m_inProgress`, which dragEnd moves into the committed list, or erases as it goes;
 * stamps and text are committed at once. Apart from undo and redo, the list is only edited through
 * commit, which saves the previous list first, so history consists of whole lists. Fields are
 * assigned before `changed` is emitted, because listeners run inside the emit and read the new
 * state.
 */
#include "app/controls/annotation/annotation_session.h"

#include "app/controls/annotation/annotation_hit_test.h"

namespace pictarra::app {

AnnotationSession::AnnotationSession(QObject *parent)
    : QObject(parent)
{ }

// The one way history grows: a shallow snapshot (committed annotations are shared, never
// changed), a cleared redo stack, the change, then the listeners.
template<class Change> void AnnotationSession::commit(Change &&change)
{
    // Must come before `change`, which edits `m_annotations` in place: the saved copy is the state
    // undo returns to.
    m_undoStack.push_back(m_annotations);
    m_redoStack.clear();
    change(m_annotations);
    Q_EMIT changed();
}

void AnnotationSession::setTool(std::optional<AnnotationTool> tool)
{
    // Leaves `m_drawTool` alone, so the last drawing tool is still known after a switch to the
    // eraser or to no tool.
    m_tool = tool;
    m_panel = ToolbarPanel::none;
    Q_EMIT changed();
}

void AnnotationSession::pickPen(bool highlighter)
{
    m_tool = m_drawTool = highlighter ? AnnotationTool::highlighter : AnnotationTool::pen;
    m_panel = ToolbarPanel::none;
    Q_EMIT changed();
}

void AnnotationSession::pickShape(ShapeKind kind, ShapeFill fill)
{
    m_tool = m_drawTool = AnnotationTool::shape;
    m_shapeKind = kind;
    m_shapeFill = fill;
    m_panel = ToolbarPanel::none;
    Q_EMIT changed();
}

void AnnotationSession::pickStamp(StampKind kind)
{
    m_tool = AnnotationTool::stamp;
    m_stampKind = kind;
    m_panel = ToolbarPanel::none;
    Q_EMIT changed();
}

void AnnotationSession::setColor(QRgb color)
{
    m_color = color;
    m_panel = ToolbarPanel::none;
    Q_EMIT changed();
}

void AnnotationSession::setStrokeWidth(double width)
{
    // The panel stays open so that several widths can be tried in a row.
    m_strokeWidth = width;
    Q_EMIT changed();
}

void AnnotationSession::setPanel(ToolbarPanel panel)
{
    m_panel = panel;
    Q_EMIT changed();
}

void AnnotationSession::closePanel()
{
    if (m_panel == ToolbarPanel::none)
        return;
    m_panel = ToolbarPanel::none;
    Q_EMIT changed();
}

void AnnotationSession::dragStart(QPointF point)
{
    m_panel = ToolbarPanel::none;
    // Text and stamps are placed by taps; without a tool a drag only closes the panel.
    switch (m_tool ? *m_tool : AnnotationTool::text) {
    // Start and end both begin at the pressed point; dragUpdate then moves only the end.
    case AnnotationTool::shape:
        m_inProgress =
            ShapeAnnotation { m_color, m_strokeWidth, m_shapeKind, m_shapeFill, point, point };
        break;
    case AnnotationTool::pen:
    case AnnotationTool::highlighter:
        m_inProgress = FreehandAnnotation {
            m_color, m_strokeWidth, { point }, m_tool == AnnotationTool::highlighter
        };
        break;
    case AnnotationTool::eraser:
        // Makes dragUpdate go on erasing until dragEnd. Each hit is a commit of its own, so a
        // sweep across three annotations takes three undos to reverse.
        m_erasing = true;
        eraseTopmost(point);
        break;
    case AnnotationTool::text:
    case AnnotationTool::stamp:
        break;
    }
    Q_EMIT changed();
}

void AnnotationSession::dragUpdate(QPointF point)
{
    if (m_erasing) {
        eraseTopmost(point);
        return;
    }
    if (!m_inProgress)
        return;
    if (auto *shape = std::get_if<ShapeAnnotation>(&*m_inProgress))
        shape->end = point;
    else if (auto *stroke = std::get_if<FreehandAnnotation>(&*m_inProgress))
        stroke->points.push_back(point);
    else
        return;
    Q_EMIT changed();
}

void AnnotationSession::dragEnd()
{
    m_erasing = false;
    if (!m_inProgress)
        return;
    // The optional still holds a moved-from value after this, so it is reset. That happens before
    // commit, or listeners would see the annotation both in progress and committed.
    auto finished = std::make_shared<const Annotation>(std::move(*m_inProgress));
    m_inProgress.reset();
    commit([&](AnnotationList &list) { list.push_back(std::move(finished)); });
}

void AnnotationSession::tap(QPointF point)
{
    // Read before the panel is closed, since the eraser branch needs to know whether there is a
    // change to report.
    const bool panelWasOpen = m_panel != ToolbarPanel::none;
    m_panel = ToolbarPanel::none;
    if (m_tool == AnnotationTool::stamp) {
        // The size is worked out from the stroke width at the moment of the tap; later width
        // changes leave the stamp as it is.
        auto stamp = std::make_shared<const Annotation>(
            StampAnnotation { m_color, 0, m_stampKind, point, stampSizeFor(m_strokeWidth) });
        commit([&](AnnotationList &list) { list.push_back(std::move(stamp)); });
    } else if (m_tool == AnnotationTool::eraser) {
        // A miss erases nothing, but a panel that was open has still been closed.
        if (!eraseTopmost(point) && panelWasOpen)
            Q_EMIT changed();
    } else {
        // Nothing is placed here for the other tools; text arrives separately through addText.
        Q_EMIT changed();
    }
}

void AnnotationSession::addText(QPointF point, const QString &text)
{
    auto annotation = std::make_shared<const Annotation>(
        TextAnnotation { m_color, 0, point, text, textFontSizeFor(m_strokeWidth) });
    commit([&](AnnotationList &list) { list.push_back(std::move(annotation)); });
}

void AnnotationSession::eraseAt(QPointF point)
{
    eraseTopmost(point);
}

bool AnnotationSession::eraseTopmost(QPointF point)
{
    // Runs from the last drawn to the first. The test comes before the decrement, so the unsigned
    // index is safe at zero: three annotations give 2, 1, 0, and an empty list ends at once.
    for (std::size_t i = m_annotations.size(); i-- > 0;) {
        if (annotationHitTest(*m_annotations[i], point)) {
            commit([i](AnnotationList &list) { list.erase(list.begin() + std::ptrdiff_t(i)); });
            return true;
        }
    }
    return false;
}

void AnnotationSession::undo()
{
    if (m_undoStack.empty())
        return;
    // With A and then B committed, undo puts [A, B] on the redo stack and brings back [A]; redo
    // does the reverse.
    m_redoStack.push_back(m_annotations);
    m_annotations = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    Q_EMIT changed();
}

void AnnotationSession::redo()
{
    if (m_redoStack.empty())
        return;
    m_undoStack.push_back(m_annotations);
    m_annotations = std::move(m_redoStack.back());
    m_redoStack.pop_back();
    Q_EMIT changed();
}

void AnnotationSession::clearAll()
{
    // Clearing an empty list would add an undo step with no visible effect and throw away the redo
    // stack.
    if (m_annotations.empty())
        return;
    commit([](AnnotationList &list) { list.clear(); });
}

} // namespace pictarra::app
