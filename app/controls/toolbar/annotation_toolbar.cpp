/*
 * Builds the tool bar and its pop-out panel from one set of inputs and reports presses through the
 * stored actions. Construction and later updates take the same path: build the bar if its layout
 * is new, refresh its buttons, create or refresh the panel, then place both. A press does not
 * alter the inputs here; it calls an action, and the new look arrives with the next update. That
 * update may come while the press is still being handled, so replaced widgets are hidden first and
 * deleted later, and a handler that continues after an action checks that the toolbar still
 * exists.
 */
#include "app/controls/toolbar/annotation_toolbar.h"

#include "app/controls/toolbar/bar_button.h"
#include "app/controls/toolbar/color_panel.h"
#include "app/controls/toolbar/draw_panel.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/toolbar/stamp_panel.h"
#include "app/controls/toolbar/toolbar_icons.h"
#include "app/theme/vesper_palette.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pictarra::app {

namespace m = toolbar_metrics;

namespace {

// The hairline between groups of the bar: 24 × 1 with 6 px above and below.
class BarDivider : public QWidget
{
public:
    BarDivider() { setFixedSize(int(m::dividerLength), 1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), VesperPalette::of(this).hairline);
    }
};

// An empty tool compares unequal to all three values, so pointer or move mode does not count as
// drawing.
bool isDrawTool(std::optional<AnnotationTool> tool)
{
    return tool == AnnotationTool::pen || tool == AnnotationTool::highlighter ||
        tool == AnnotationTool::shape;
}

tool_icon::Glyph glyph(QStringView name, bool accent = false)
{
    return { name.toString(), accent, false };
}

} // namespace

AnnotationToolbar::AnnotationToolbar(Inputs inputs, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("annotationToolbar"));
    // The order matters: buildBar fills m_bar and m_buttons, which refreshBar and place use, and
    // refreshPanel must have created the panel before place asks for its size hint.
    buildBar();
    refreshBar();
    refreshPanel();
    place();
}

AnnotationToolbar::~AnnotationToolbar() = default;

void AnnotationToolbar::update(const Inputs &inputs)
{
    // Compared with the layout the bar was built from, before m_inputs is replaced. Only the form
    // and the window height can change it, so a new tool or colour keeps the existing buttons and
    // just refreshes them.
    const bool rebuild = toolbarLayout(inputs.compact, inputs.screenSize.height()) != m_builtLayout;
    m_inputs = inputs;
    if (rebuild) {
        // Out of the way at once, deleted once the event that may be running in it is over.
        m_bar->hide();
        m_bar->deleteLater();
        buildBar();
        // In Qt a child created under an already visible parent stays hidden until it is shown.
        // The constructor needs no such call, because showing the toolbar shows the bar with it.
        m_bar->show();
    }
    refreshBar();
    refreshPanel();
    place();
}

// The member pointer selects the action and fixes its parameter types; an action left empty does
// nothing. Code that runs after this call must not touch members unless it has checked that the
// toolbar still exists.
template<class... Args, class... Params>
void AnnotationToolbar::act(std::function<void(Params...)> Actions::*action, Args &&...args)
{
    // A copy: the action may rebuild this toolbar.
    const std::function<void(Params...)> call = m_actions.*action;
    if (call)
        call(std::forward<Args>(args)...);
}

void AnnotationToolbar::buildBar()
{
    // These pointers name buttons of the bar being replaced. Without the clear, an entry missing
    // from the new layout would still lead to a button that is about to be deleted.
    m_buttons.clear();
    m_builtLayout = toolbarLayout(m_inputs.compact, m_inputs.screenSize.height());
    auto *content = new QWidget;
    auto *columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    // Buttons of neighbouring columns as far apart as the bar's edges are from its buttons.
    columns->setSpacing(int(m::barWidth - m::buttonSize));
    // Half of the row's height beyond the button goes above it and half below. The fraction is
    // dropped, so a remainder of 5 gives 2 on each side and the column's stretch takes up the
    // rest.
    const int rowPad = int((m::buttonRowHeight - m::buttonSize) / 2);
    // The 1 is the height of the divider line itself: a row of 13 leaves 6 above and 6 below.
    const int dividerPad = int((m::dividerRowHeight - 1) / 2);
    for (const std::vector<ToolbarRow> &rows : m_builtLayout.columns) {
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const ToolbarRow &row : rows) {
            // A row without an entry is a divider and gets no place in m_buttons.
            if (!row.entry) {
                column->addSpacing(dividerPad);
                column->addWidget(new BarDivider, 0, Qt::AlignHCenter);
                column->addSpacing(dividerPad);
                continue;
            }
            // Created with default options; refreshBar supplies the icon, tooltip and press
            // handler, so it has to run after each build.
            auto *button = new BarButton({});
            m_buttons[*row.entry] = button;
            column->addSpacing(rowPad);
            column->addWidget(button, 0, Qt::AlignHCenter);
            column->addSpacing(rowPad);
        }
        // Keeps the buttons of a shorter column at the top when its neighbour has more rows.
        column->addStretch(1);
        // Joining the content's layout is what gives the column's buttons and dividers their
        // parent, and so their owner.
        columns->addLayout(column);
    }
    const int pad = int(m::barPadding);
    m_bar = new GlassContainer(
        content, { .padding = QMargins(pad, pad, pad, pad), .radius = 16, .blur = 14 }, this);
    // The size comes from the computed layout, not from the Qt layout's hint, and place later
    // reads it back through m_bar->size().
    m_bar->setFixedSize(m_builtLayout.size().toSize());
}

void AnnotationToolbar::refreshBar()
{
    const Inputs &in = m_inputs;
    m_bar->setObjectName(in.barKey);
    using Entry = ToolbarEntry;
    // Entries that the built layout leaves out have no button and are skipped, so one list of
    // settings below serves both the full and the compact form.
    const auto set = [this](Entry entry, BarButton::Options options) {
        if (BarButton *button = this->button(entry))
            button->setOptions(std::move(options));
    };
    const auto chooseTool = [this](std::optional<AnnotationTool> tool) {
        return [this, tool] { act(&Actions::chooseTool, tool); };
    };
    // The current tool is read when the press happens, not when the handler is made. Pressing Text
    // while text is active chooses no tool; pressing it while the pen is active chooses text.
    const auto toggleTool = [this](AnnotationTool tool) {
        return [this, tool] {
            act(&Actions::chooseTool,
                m_inputs.tool == tool ? std::nullopt : std::optional<AnnotationTool>(tool));
        };
    };
    const auto call = [this](std::function<void()> Actions::*action) {
        return [this, action] { act(action); };
    };

    set(Entry::move,
        { .tooltip = in.compact ? QStringLiteral("Pointer (use your apps)")
                                : QStringLiteral("Move selection"),
          .onPressed = chooseTool(std::nullopt),
          .icon = in.compact ? tool_icon::Glyph { toolbar_icons::pointer.toString(), false, true }
                             : glyph(toolbar_icons::move),
          .active = !in.tool });
    set(Entry::text,
        { .tooltip = QStringLiteral("Text"),
          .onPressed = toggleTool(AnnotationTool::text),
          .icon = glyph(toolbar_icons::text),
          .active = in.tool == AnnotationTool::text });
    // Taken from drawTool, not tool, so the button keeps showing the last drawing choice while
    // text or the eraser is active. The pen glyph stands for every value other than highlighter
    // and shape.
    ToolIcon drawIcon = glyph(toolbar_icons::pen);
    if (in.drawTool == AnnotationTool::highlighter)
        drawIcon = glyph(toolbar_icons::highlighter);
    else if (in.drawTool == AnnotationTool::shape)
        drawIcon = tool_icon::Shape { in.shapeKind, in.shapeFill };
    set(Entry::draw,
        { .tooltip = QStringLiteral("Draw"),
          .onPressed = [this] { pressDraw(); },
          .icon = drawIcon,
          .active = isDrawTool(in.tool) });
    set(Entry::stamp,
        { .tooltip = QStringLiteral("Stamps"),
          .onPressed = [this] { pressStamp(); },
          .icon = glyph(stampGlyphName(in.stampKind)),
          .active = in.tool == AnnotationTool::stamp });
    set(Entry::eraser,
        { .tooltip = QStringLiteral("Eraser"),
          .onPressed = toggleTool(AnnotationTool::eraser),
          .icon = glyph(toolbar_icons::eraser),
          .active = in.tool == AnnotationTool::eraser });
    set(Entry::color,
        { .tooltip = QStringLiteral("Colour"),
          .onPressed = [this] { togglePanel(ToolbarPanel::color); },
          .icon = tool_icon::ColorDisc { in.color },
          .active = in.panel == ToolbarPanel::color });
    set(Entry::undo,
        { .tooltip = QStringLiteral("Undo"),
          .onPressed = call(&Actions::undo),
          .icon = glyph(toolbar_icons::undo),
          .enabled = in.canUndo });
    set(Entry::redo,
        { .tooltip = QStringLiteral("Redo"),
          .onPressed = call(&Actions::redo),
          .icon = glyph(toolbar_icons::redo),
          .enabled = in.canRedo });
    set(Entry::clear,
        { .tooltip = QStringLiteral("Delete all"),
          .onPressed = call(&Actions::clearAll),
          .icon = glyph(toolbar_icons::clear),
          .enabled = in.hasAnnotations });
    set(Entry::copy,
        { .tooltip = QStringLiteral("Copy"),
          .onPressed = call(&Actions::copy),
          .icon = glyph(toolbar_icons::copy) });
    set(Entry::save,
        { .tooltip = QStringLiteral("Save"),
          .onPressed = call(&Actions::save),
          .icon = glyph(toolbar_icons::save) });
    set(Entry::upload,
        { .tooltip = QStringLiteral("Upload link"),
          .onPressed = call(&Actions::upload),
          .icon = in.busy ? ToolIcon(tool_icon::Spinner {})
                          : ToolIcon(glyph(toolbar_icons::upload, true)),
          .enabled = !in.busy });
    set(Entry::close,
        { .tooltip = QStringLiteral("Close"),
          .onPressed = call(&Actions::close),
          .icon = glyph(toolbar_icons::close),
          .danger = true });
}

// With text active and no panel open, this chooses the last drawing tool and then asks for the
// draw panel. With the pen active and the draw panel open, the tool is left alone and the panel is
// asked to close.
void AnnotationToolbar::pressDraw()
{
    // The panel decision is made on the toolbar as it was when pressed: choosing a tool closes
    // the open panel, and the rebuild that follows must not turn "close" into "open".
    const ToolbarPanel built = m_inputs.panel;
    // Choosing a tool may end in this toolbar being deleted. The guarded pointer then turns null,
    // and the second action, which reads m_actions, is not attempted.
    QPointer<AnnotationToolbar> self(this);
    if (!isDrawTool(m_inputs.tool)) {
        act(&Actions::chooseTool, std::optional<AnnotationTool>(m_inputs.drawTool));
        if (!self)
            return;
    }
    act(&Actions::setPanel, built == ToolbarPanel::draw ? ToolbarPanel::none : ToolbarPanel::draw);
}

// Follows pressDraw, reading the panel before choosing the tool for the same reason. The tool
// passed is fixed, since the kind of stamp is chosen separately through pickStamp.
void AnnotationToolbar::pressStamp()
{
    const ToolbarPanel built = m_inputs.panel;
    QPointer<AnnotationToolbar> self(this);
    if (m_inputs.tool != AnnotationTool::stamp) {
        act(&Actions::chooseTool, std::optional<AnnotationTool>(AnnotationTool::stamp));
        if (!self)
            return;
    }
    act(&Actions::setPanel,
        built == ToolbarPanel::stamp ? ToolbarPanel::none : ToolbarPanel::stamp);
}

void AnnotationToolbar::togglePanel(ToolbarPanel panel)
{
    // The argument is worked out before the action runs and nothing follows it, so neither a saved
    // panel nor a lifetime check is needed here.
    act(&Actions::setPanel, m_inputs.panel == panel ? ToolbarPanel::none : panel);
}

void AnnotationToolbar::refreshPanel()
{
    const Inputs &in = m_inputs;
    // A new panel is needed when the kind changes or when the old widget has gone, which the
    // QPointer shows as null. With no panel open this branch runs on each refresh and creates
    // nothing.
    if (in.panel != m_panelKind || !m_panel) {
        if (m_panel) {
            // The press that closed it may still be running inside it.
            m_panel->hide();
            m_panel->deleteLater();
            // deleteLater leaves the QPointer set until the event loop deletes the widget. Without
            // this line, a change to no panel would leave place treating the closing one as open.
            m_panel = nullptr;
        }
        m_panelKind = in.panel;
        switch (in.panel) {
        case ToolbarPanel::draw:
            m_panel = new DrawPanel(
                { in.tool, in.shapeKind, in.shapeFill, in.strokeWidth },
                { .pickPen = [this](bool highlighter) { act(&Actions::pickPen, highlighter); },
                  .pickShape = [this](ShapeKind kind,
                                      ShapeFill fill) { act(&Actions::pickShape, kind, fill); },
                  .setLineWidth = [this](double width) { act(&Actions::setLineWidth, width); } },
                this);
            break;
        case ToolbarPanel::stamp:
            m_panel = new StampPanel(
                { in.tool, in.stampKind },
                { .pickStamp = [this](StampKind kind) { act(&Actions::pickStamp, kind); } }, this);
            break;
        case ToolbarPanel::color:
            m_panel = new ColorPanel(
                { in.color },
                { .setColor = [this](QRgb color) { act(&Actions::setColor, color); } }, this);
            break;
        case ToolbarPanel::none:
            break;
        }
        if (m_panel)
            m_panel->show();
    } else if (auto *draw = qobject_cast<DrawPanel *>(m_panel)) {
        // The same kind is still open, so the widget is kept and only its marks change; a press
        // being handled inside it is not disturbed.
        draw->update({ in.tool, in.shapeKind, in.shapeFill, in.strokeWidth });
    } else if (auto *stamp = qobject_cast<StampPanel *>(m_panel)) {
        stamp->update({ in.tool, in.stampKind });
    } else if (auto *color = qobject_cast<ColorPanel *>(m_panel)) {
        color->update({ in.color });
    }
    // Repeated on each refresh because the key can change while the panel's kind stays the same.
    if (m_panel)
        m_panel->setObjectName(in.panelKey);
}

void AnnotationToolbar::place()
{
    const QSizeF screen = m_inputs.screenSize;
    m_placement = placeToolbar(m_inputs.region, screen, m_inputs.panel, m_inputs.compact);
    // Only the corner comes from the placement; the size is the widget's own, so that the mask
    // matches what is drawn.
    const QRect bar(m_placement.bar.topLeft().toPoint(), m_bar->size());
    QRect panel;
    if (m_panel && m_placement.panel) {
        const QSize size = m_panel->sizeHint();
        // With a margin of 8, a window 600 high and a panel 300 high, a top of 320 becomes 292.
        // The lower bound is applied last, so a panel too tall for the window starts at the margin
        // and runs over at the bottom.
        QPointF at = m_placement.panel->topLeft();
        // The layouts come out close to the sizes placement works with; keep the real panel
        // inside the margin too.
        at.setY(std::max(m::margin, std::min(at.y(), screen.height() - m::margin - size.height())));
        panel = QRect(at.toPoint(), size);
    }
    // The layer spans just the bar and the panel: a masked layer over the whole window would
    // make every move of the bar repaint the whole window beneath it.
    const QRect layer = bar.united(panel);
    // Without a panel the null rectangle adds nothing to the union, and the layer is the bar
    // alone. Window coordinates can be used directly only because the parent's origin is the
    // window's.
    setGeometry(layer);
    // Children are positioned relative to the layer: a bar at x 500 in a layer starting at x 300
    // moves to x 200.
    m_bar->move(bar.topLeft() - layer.topLeft());
    QRegion input(bar);
    if (!panel.isEmpty()) {
        m_panel->setGeometry(panel.translated(-layer.topLeft()));
        input += panel;
    }
    // Only the bar and the open panel take the pointer; between them it goes through. A new
    // mask repaints what it uncovers, so it is set only when it changes.
    input.translate(-layer.topLeft());
    if (mask() != input)
        setMask(input);
}

// The result is good only until an update changes the layout, because buildBar then replaces the
// buttons.
BarButton *AnnotationToolbar::button(ToolbarEntry entry) const
{
    const auto it = m_buttons.find(entry);
    return it == m_buttons.end() ? nullptr : it->second;
}

QRect AnnotationToolbar::barRect() const
{
    // isVisibleTo asks whether the bar would appear if the window were shown, so the rectangle is
    // available before the window itself is visible.
    if (!m_bar || !m_bar->isVisibleTo(window()))
        return {};
    return QRect(m_bar->mapTo(window(), QPoint(0, 0)), m_bar->size());
}

QRect AnnotationToolbar::panelRect() const
{
    if (!m_panel || !m_panel->isVisibleTo(window()))
        return {};
    return QRect(m_panel->mapTo(window(), QPoint(0, 0)), m_panel->size());
}

// Presses on the glass between buttons, or on a disabled button, end here and go no further.
void AnnotationToolbar::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void AnnotationToolbar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void AnnotationToolbar::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void AnnotationToolbar::wheelEvent(QWheelEvent *event)
{
    // An ignored wheel event would be passed on to the parent widget, so turning the wheel over
    // the glass ends here.
    event->accept();
}

} // namespace pictarra::app
