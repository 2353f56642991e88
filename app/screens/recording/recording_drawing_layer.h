#pragma once

#include "app/controls/cover/pointer_drag.h"
#include "app/models/annotation.h"

#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

namespace pictarra::app {

class AnnotationSession;

// The see-through layer over the recorded region that takes the pointer while a tool is chosen:
// a drag draws (from the press point), a click taps, or with the text tool asks for a text.
// Positions reach the session in window coordinates.
class RecordingDrawingLayer : public QWidget
{
    Q_OBJECT
public:
    RecordingDrawingLayer(AnnotationSession &session, std::function<void(QPointF)> addText,
                          QWidget *parent);

    // The region's top-left in the window, added to every position.
    void setOrigin(QPointF origin) { m_origin = origin; }
    // The pointer's shape for the session's tool.
    void refreshCursor();

    static Qt::CursorShape cursorShape(std::optional<AnnotationTool> tool);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    AnnotationSession &m_session;
    std::function<void(QPointF)> m_addText;
    QPointF m_origin;
    PointerDrag m_drag;
};

} // namespace pictarra::app
