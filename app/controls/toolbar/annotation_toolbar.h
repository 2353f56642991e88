#pragma once

#include "app/controls/toolbar/toolbar_placement.h"
#include "app/models/annotation.h"

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

namespace pictarra::app {

class BarButton;
class ColorPanel;
class DrawPanel;
class GlassContainer;
class StampPanel;

struct AnnotationToolbarInputs
{
    QRectF region; // the selected or recorded region, window coordinates
    QSizeF screenSize; // the window's logical size
    std::optional<AnnotationTool> tool; // none: move the selection / pointer mode
    AnnotationTool drawTool = AnnotationTool::pen; // last pen, highlighter or shape choice
    ShapeKind shapeKind = ShapeKind::rectangle;
    ShapeFill shapeFill = ShapeFill::none;
    StampKind stampKind = StampKind::check;
    QRgb color = 0xFFFF1F1F;
    double strokeWidth = 4;
    ToolbarPanel panel = ToolbarPanel::none;
    bool canUndo = false;
    bool canRedo = false;
    bool hasAnnotations = false; // enables "Delete all"
    bool busy = false; // an upload runs: Upload link spins and ignores presses
    bool compact = false; // the recording form: no outputs, Move is the pointer mode
    // Object names given to the bar and to the open panel, so that their rectangles can be
    // found (findChild); empty: none.
    QString barKey;
    QString panelKey;
};

struct AnnotationToolbarActions
{
    std::function<void(std::optional<AnnotationTool>)> chooseTool;
    std::function<void(bool highlighter)> pickPen;
    std::function<void(ShapeKind, ShapeFill)> pickShape;
    std::function<void(StampKind)> pickStamp;
    std::function<void(QRgb)> setColor;
    std::function<void(double)> setLineWidth;
    std::function<void(ToolbarPanel)> setPanel;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> clearAll;
    // The full form's outputs.
    std::function<void()> copy;
    std::function<void()> save;
    std::function<void()> upload;
    std::function<void()> close;
};

// The vertical tool bar beside the region, with its pop-out panels. A pure view: it shows the
// inputs it was last given and reports every choice through its actions, keeping no state of
// its own. It is a layer over its parent (put it in a parent whose origin is the window's, over
// the annotating surface) spanning just the bar and the open panel; only those take pointer
// input, everything else passes to the widgets beneath.
class AnnotationToolbar : public QWidget
{
    Q_OBJECT
public:
    using Inputs = AnnotationToolbarInputs;
    using Actions = AnnotationToolbarActions;

    AnnotationToolbar(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    ~AnnotationToolbar() override;

    // A rebuild with new inputs.
    void update(const Inputs &inputs);
    using QWidget::update;

    const Inputs &inputs() const { return m_inputs; }
    const ToolbarPlacement &placement() const { return m_placement; }

    // Calls the set-panel action with none when `panel` is the open panel (as built), else with
    // `panel`.
    void togglePanel(ToolbarPanel panel);

    GlassContainer *bar() const { return m_bar; }
    // The open panel; null without one.
    QWidget *openPanel() const { return m_panel; }
    // The bar's button for `entry`; null when this form has no such entry.
    BarButton *button(ToolbarEntry entry) const;
    // The bar's and the open panel's rectangles in window coordinates (empty when not shown).
    QRect barRect() const;
    QRect panelRect() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void buildBar();
    void refreshBar();
    void refreshPanel();
    void place();
    void pressDraw();
    void pressStamp();
    template<class... Args, class... Params>
    void act(std::function<void(Params...)> Actions::*action, Args &&...args);

    Inputs m_inputs;
    Actions m_actions;
    ToolbarPlacement m_placement;
    GlassContainer *m_bar = nullptr;
    ToolbarLayout m_builtLayout;
    std::map<ToolbarEntry, BarButton *> m_buttons;
    QPointer<QWidget> m_panel;
    ToolbarPanel m_panelKind = ToolbarPanel::none;
};

} // namespace pictarra::app
