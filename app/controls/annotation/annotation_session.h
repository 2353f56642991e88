#pragma once

#include "app/models/annotation.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace pictarra::app {

// Everything about annotating that does not depend on a screen: the committed annotations, the
// one being drawn, undo and redo, and the tool choices the toolbar shows. Pointer input arrives in
// the surface's coordinates. Listeners connect to `changed`, which fires synchronously after every
// change; destroying the session disconnects them (its owner removes its own listener first).
class AnnotationSession : public QObject
{
    Q_OBJECT

public:
    static constexpr QRgb kDefaultColor = 0xFFFF1F1F;
    static constexpr double kDefaultStrokeWidth = 4;

    explicit AnnotationSession(QObject *parent = nullptr);

    const AnnotationList &annotations() const { return m_annotations; }
    const std::optional<Annotation> &inProgress() const { return m_inProgress; }
    const std::vector<AnnotationList> &undoStack() const { return m_undoStack; }
    const std::vector<AnnotationList> &redoStack() const { return m_redoStack; }
    // None is the pointer mode.
    std::optional<AnnotationTool> tool() const { return m_tool; }
    // The last chosen of pen, highlighter and shape.
    AnnotationTool drawTool() const { return m_drawTool; }
    ShapeKind shapeKind() const { return m_shapeKind; }
    ShapeFill shapeFill() const { return m_shapeFill; }
    StampKind stampKind() const { return m_stampKind; }
    ToolbarPanel panel() const { return m_panel; }
    QRgb color() const { return m_color; }
    double strokeWidth() const { return m_strokeWidth; }
    bool erasing() const { return m_erasing; }

    bool canUndo() const { return !m_undoStack.empty(); }
    bool canRedo() const { return !m_redoStack.empty(); }
    bool isEmpty() const { return m_annotations.empty() && !m_inProgress; }

    // Tool choices; each but setStrokeWidth and setPanel closes the open panel.
    void setTool(std::optional<AnnotationTool> tool);
    void pickPen(bool highlighter);
    void pickShape(ShapeKind kind, ShapeFill fill);
    void pickStamp(StampKind kind);
    void setColor(QRgb color);
    void setStrokeWidth(double width);
    void setPanel(ToolbarPanel panel);
    void closePanel();

    // One drag at a time; a new dragStart drops an unfinished annotation without committing it.
    void dragStart(QPointF point);
    void dragUpdate(QPointF point);
    void dragEnd();
    void tap(QPointF point);
    // `text` is already trimmed and not empty.
    void addText(QPointF point, const QString &text);
    // Removes the topmost annotation under `point`, if any, as one undo step.
    void eraseAt(QPointF point);

    void undo();
    void redo();
    void clearAll();

Q_SIGNALS:
    void changed();

private:
    bool eraseTopmost(QPointF point);
    template<class Change> void commit(Change &&change);

    AnnotationList m_annotations;
    std::optional<Annotation> m_inProgress;
    std::vector<AnnotationList> m_undoStack;
    std::vector<AnnotationList> m_redoStack;
    std::optional<AnnotationTool> m_tool;
    AnnotationTool m_drawTool = AnnotationTool::pen;
    ShapeKind m_shapeKind = ShapeKind::rectangle;
    ShapeFill m_shapeFill = ShapeFill::none;
    StampKind m_stampKind = StampKind::check;
    ToolbarPanel m_panel = ToolbarPanel::none;
    QRgb m_color = kDefaultColor;
    double m_strokeWidth = kDefaultStrokeWidth;
    bool m_erasing = false;
};

} // namespace pictarra::app
