/*
 * Turns pointer gestures over the region into moves of that region or calls on the annotation
 * session. The start of a drag picks one of the two by whether a tool is set, and the selection's
 * moving flag carries a move through to its end. Start, updates and end must therefore arrive in
 * that order.
 */
#include "app/screens/capture/annotating_surface.h"

#include "app/controls/annotation/annotation_session.h"
#include "app/models/selection_state.h"

namespace pictarra::app {

AnnotatingSurface::AnnotatingSurface(SelectionState &selection, AnnotationSession &session,
                                     Hooks hooks)
    : m_selection(selection)
    , m_session(session)
    , m_hooks(std::move(hooks))
{ }

QPointF AnnotatingSurface::point(QPointF position) const
{
    // With the region's top-left at (100, 50), position (130, 70) becomes the local offset (30,
    // 20); without a region the position goes in unchanged.
    const QPointF origin = m_selection.selection() ? m_selection.selection()->topLeft() : QPointF();
    return m_selection.localToAbsolute(position - origin);
}

void AnnotatingSurface::panStart(QPointF position)
{
    m_session.closePanel();
    if (!m_session.tool()) {
        m_selection.setMovingSelection(true);
        return;
    }
    m_session.dragStart(point(position));
}

void AnnotatingSurface::panUpdate(QPointF position, QPointF delta)
{
    // Tests the flag and not the tool, so picking a tool in mid-drag does not turn a move into a
    // stroke.
    if (m_selection.movingSelection()) {
        m_selection.moveSelection(delta, m_hooks.screenSize ? m_hooks.screenSize() : QSizeF());
        return;
    }
    m_session.dragUpdate(point(position));
}

void AnnotatingSurface::panEnd()
{
    if (m_selection.movingSelection()) {
        m_selection.setMovingSelection(false);
        return;
    }
    m_session.dragEnd();
}

void AnnotatingSurface::tapUp(QPointF position)
{
    m_session.closePanel();
    if (m_session.tool() == AnnotationTool::text) {
        if (m_hooks.openTextEdit)
            m_hooks.openTextEdit(point(position));
        return;
    }
    m_session.tap(point(position));
}

Qt::CursorShape AnnotatingSurface::cursorShape(std::optional<AnnotationTool> tool)
{
    if (!tool)
        return Qt::SizeAllCursor;
    switch (*tool) {
    case AnnotationTool::text:
        return Qt::IBeamCursor;
    case AnnotationTool::stamp:
    case AnnotationTool::eraser:
        return Qt::PointingHandCursor;
    case AnnotationTool::pen:
    case AnnotationTool::highlighter:
    case AnnotationTool::shape:
        return Qt::CrossCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace pictarra::app
