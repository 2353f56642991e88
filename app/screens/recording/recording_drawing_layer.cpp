/*
 * Turns left-button mouse events over a widget into calls on an annotation session. The three
 * mouse handlers feed one PointerDrag, which reports back through the callbacks set in the
 * constructor. Each callback adds m_origin, so a point at (10, 5) with the origin at (100, 50)
 * reaches the session as (110, 55).
 */
#include "app/screens/recording/recording_drawing_layer.h"

#include "app/controls/annotation/annotation_session.h"

#include <QMouseEvent>

namespace pictarra::app {

RecordingDrawingLayer::RecordingDrawingLayer(AnnotationSession &session,
                                             std::function<void(QPointF)> addText,
                                             QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_addText(std::move(addText))
    , m_drag({
          .start = [this](QPointF p) { m_session.dragStart(p + m_origin); },
          .update = [this](QPointF p, QPointF) { m_session.dragUpdate(p + m_origin); },
          .end = [this] { m_session.dragEnd(); },
          .cancel = [this] { m_session.dragEnd(); },
          .tap =
              [this](QPointF p) {
                  // The tool is looked up at the moment of the tap, so a tool changed since the
                  // layer was built counts.
                  if (m_session.tool() == AnnotationTool::text)
                      m_addText(p + m_origin);
                  else
                      m_session.tap(p + m_origin);
              },
      })
{
    setObjectName(QStringLiteral("recordingDrawingLayer"));
    setMouseTracking(false);
}

Qt::CursorShape RecordingDrawingLayer::cursorShape(std::optional<AnnotationTool> tool)
{
    // With no tool the optional equals none of these values, which leaves the cross.
    if (tool == AnnotationTool::text)
        return Qt::IBeamCursor;
    if (tool == AnnotationTool::stamp || tool == AnnotationTool::eraser)
        return Qt::PointingHandCursor;
    return Qt::CrossCursor;
}

void RecordingDrawingLayer::refreshCursor()
{
    const Qt::CursorShape shape = cursorShape(m_session.tool());
    // RecordingScreen::rebuild() comes here on many changes, so an unchanged shape is not set
    // again.
    if (cursor().shape() != shape)
        setCursor(shape);
}

void RecordingDrawingLayer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_drag.press(event->position());
}

void RecordingDrawingLayer::mouseMoveEvent(QMouseEvent *event)
{
    // A move event carries no button of its own; the held ones are in buttons().
    if (event->buttons() & Qt::LeftButton)
        m_drag.move(event->position());
}

void RecordingDrawingLayer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_drag.release(event->position());
}

void RecordingDrawingLayer::hideEvent(QHideEvent *event)
{
    // Escape while drawing: the stroke so far stays, as if released.
    m_drag.cancel();
    QWidget::hideEvent(event);
}

} // namespace pictarra::app
