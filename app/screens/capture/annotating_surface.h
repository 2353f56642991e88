#pragma once

#include "app/models/annotation.h"

#include <QPointF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace pictarra::app {

class AnnotationSession;
class SelectionState;

// What the pointer does over the committed region while annotating. With no tool a drag moves
// the region; with a tool it draws, erases or places marks through the annotation session, and a
// tap with the text tool asks for the text field. Every point handed on is clamped into the
// region. Positions are window coordinates.
class AnnotatingSurface
{
public:
    struct Hooks
    {
        std::function<QSizeF()> screenSize;
        // A tap with the text tool: open the text field with its top-left here.
        std::function<void(QPointF)> openTextEdit;
    };

    AnnotatingSurface(SelectionState &selection, AnnotationSession &session, Hooks hooks);

    void panStart(QPointF position);
    void panUpdate(QPointF position, QPointF delta);
    void panEnd();
    void tapUp(QPointF position);

    // The pointer over the region for a tool (none: moving the region).
    static Qt::CursorShape cursorShape(std::optional<AnnotationTool> tool);

private:
    QPointF point(QPointF position) const;

    SelectionState &m_selection;
    AnnotationSession &m_session;
    Hooks m_hooks;
};

} // namespace pictarra::app
