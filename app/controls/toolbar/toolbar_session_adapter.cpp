/*
 * Connects the toolbar to an annotation session in both directions: one function reads the
 * session's state into plain inputs, the other wraps its operations as callbacks. The inputs are a
 * snapshot, so they must be built again after the session changes.
 */
#include "app/controls/toolbar/toolbar_session_adapter.h"

#include "app/controls/annotation/annotation_session.h"

#include <QPointer>

namespace pictarra::app {

AnnotationToolbarInputs toolbarInputs(const AnnotationSession &session, const QRectF &region,
                                      QSizeF screenSize, bool compact)
{
    AnnotationToolbarInputs inputs;
    inputs.region = region;
    inputs.screenSize = screenSize;
    inputs.tool = session.tool();
    inputs.drawTool = session.drawTool();
    inputs.shapeKind = session.shapeKind();
    inputs.shapeFill = session.shapeFill();
    inputs.stampKind = session.stampKind();
    inputs.color = session.color();
    inputs.strokeWidth = session.strokeWidth();
    inputs.panel = session.panel();
    inputs.canUndo = session.canUndo();
    inputs.canRedo = session.canRedo();
    // Taken from the list itself and not from canUndo, which is a separate question.
    inputs.hasAnnotations = !session.annotations().empty();
    // Nothing is read from the session for this; it stays false unless the caller changes the
    // result.
    inputs.busy = false;
    inputs.compact = compact;
    return inputs;
}

AnnotationToolbarActions toolbarActions(AnnotationSession &session)
{
    // QPointer turns null when the session is destroyed, so a toolbar that outlives it makes calls
    // that do nothing.
    const QPointer<AnnotationSession> s(&session);
    // Each action reaches the session only while it exists.
    const auto on = [s](auto operation) {
        // Pointer and operation are captured by value, because the callbacks live on after this
        // function returns. The open argument list lets one helper serve callbacks with no
        // argument, such as undo, and with two, such as pickShape.
        return [s, operation](auto... args) {
            if (s)
                operation(*s, args...);
        };
    };
    AnnotationToolbarActions actions;
    actions.chooseTool =
        on([](AnnotationSession &x, std::optional<AnnotationTool> tool) { x.setTool(tool); });
    actions.pickPen = on([](AnnotationSession &x, bool highlighter) { x.pickPen(highlighter); });
    actions.pickShape =
        on([](AnnotationSession &x, ShapeKind kind, ShapeFill fill) { x.pickShape(kind, fill); });
    actions.pickStamp = on([](AnnotationSession &x, StampKind kind) { x.pickStamp(kind); });
    actions.setColor = on([](AnnotationSession &x, QRgb color) { x.setColor(color); });
    actions.setLineWidth = on([](AnnotationSession &x, double width) { x.setStrokeWidth(width); });
    actions.setPanel = on([](AnnotationSession &x, ToolbarPanel panel) { x.setPanel(panel); });
    actions.undo = on([](AnnotationSession &x) { x.undo(); });
    actions.redo = on([](AnnotationSession &x) { x.redo(); });
    actions.clearAll = on([](AnnotationSession &x) { x.clearAll(); });
    return actions;
}

} // namespace pictarra::app
