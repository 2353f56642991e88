// The annotation toolbar as a widget, driven by a real annotation session through the adapter:
// every bar button's rules, the panels' buttons, presses and their order, pointer pass-through,
// keys, and pixels where a fault would show.
#include "app/controls/annotation/annotation_session.h"
#include "app/controls/toolbar/annotation_toolbar.h"
#include "app/controls/toolbar/bar_button.h"
#include "app/controls/toolbar/color_panel.h"
#include "app/controls/color_picker/color_swatch.h"
#include "app/controls/toolbar/draw_panel.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/toolbar/panel_button.h"
#include "app/controls/chrome/progress_ring.h"
#include "app/controls/toolbar/stamp_panel.h"
#include "app/controls/toolbar/toolbar_session_adapter.h"
#include "app/theme/theme_brightness.h"
#include "app/theme/vesper_palette.h"
#include "integration/style_test_support.h"

#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace pictarra::testing {
namespace {

using namespace app;
using E = ToolbarEntry;

// Runs the event loop far enough for the consequences of a change to finish: the first pass
// delivers what is queued, the second step destroys widgets handed to deleteLater, and the last
// pass delivers whatever those deletions posted. Tests that look for a widget's absence or count
// widgets by name rely on this.
void settle()
{
    QCoreApplication::processEvents();
    // processEvents on its own leaves deferred deletions pending, so they are sent explicitly. The
    // null receiver means for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A widget under the toolbar that counts the presses reaching it.
class Beneath : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    // The base handler is not called, because it would ignore the event and let it travel on to
    // the window. A press that arrives here is counted and ends here.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A window with something beneath the toolbar, the toolbar wired to a session the way the
// recording screen wires it, plus the full form's outputs.
struct Harness
{
    // Builds the window, then the widget beneath, then the toolbar. The toolbar's first inputs are
    // read from the harness's own members, so `compact` has to hold its value before the body
    // runs.
    explicit Harness(bool compact = false)
        : compact(compact)
    {
        window.resize(1280, 800);
        // Created before the toolbar on purpose: later siblings stack above earlier ones, so the
        // toolbar ends up on top and this widget gets only what the toolbar lets through.
        beneath = new Beneath(&window);
        beneath->setGeometry(window.rect());
        AnnotationToolbarActions actions = toolbarActions(session);
        // The output actions are installed here and nowhere else. A harness that starts compact
        // and is switched to the full form later shows the output buttons but records nothing in
        // `outputs`.
        if (!compact) {
            actions.copy = [this] { outputs << QStringLiteral("copy"); };
            actions.save = [this] { outputs << QStringLiteral("save"); };
            actions.upload = [this] { outputs << QStringLiteral("upload"); };
            actions.close = [this] { outputs << QStringLiteral("close"); };
        }
        // The window is the parent and so the owner. The inputs are a snapshot taken now; later
        // ones arrive through update().
        toolbar = new AnnotationToolbar(inputs(), actions, &window);
        // The toolbar is the connection's context object, so the connection ends with it. Delivery
        // is direct within the one thread, which is why tests can change the session and read the
        // buttons on the next line without settling first.
        QObject::connect(&session, &AnnotationSession::changed, toolbar,
                         [this] { toolbar->update(inputs()); });
        // Hit tests with childAt skip hidden widgets, and a spinner counts as visible only inside
        // a shown window, so the window is shown before any test body runs.
        window.show();
        settle();
    }

    // Takes a fresh snapshot of the session and adds what the session does not know: the busy flag
    // and the two keys, which the tests later use as object names in findChild. The size passed
    // here has to match the window's 1280 by 800, or placement and hit tests would disagree.
    AnnotationToolbarInputs inputs() const
    {
        AnnotationToolbarInputs in = toolbarInputs(session, region, QSizeF(1280, 800), compact);
        in.busy = busy;
        in.barKey = QStringLiteral("toolbarBar");
        in.panelKey = QStringLiteral("toolbarPanel");
        return in;
    }
    // Needed after changing `busy` or `compact`: these are plain harness fields, so no changed
    // signal announces them.
    void rebuild() { toolbar->update(inputs()); }
    // Looks the button up at the moment of the press, so no pointer is kept across a rebuild. The
    // entry must exist in the current form, since the result is used unchecked.
    void press(E entry)
    {
        QTest::mouseClick(toolbar->button(entry), Qt::LeftButton);
        settle();
    }
    // For buttons inside a panel. The settling afterwards matters because a press may close the
    // panel that holds the pressed button.
    void press(QAbstractButton *button)
    {
        // A fatal assertion in a helper returns from the helper only: a null button is reported,
        // nothing is clicked, and the calling test carries on.
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Leaves exactly one more annotation in the session, drawn with the pen inside the region, and
    // no tool chosen, so a test can go on as if the user had returned to the pointer.
    void drawStroke()
    {
        session.pickPen(false);
        session.dragStart({ 150, 150 });
        session.dragUpdate({ 200, 180 });
        session.dragEnd();
        session.setTool(std::nullopt);
    }

    // Read by inputs() at every update, so changing it and calling rebuild() switches the form of
    // the living toolbar.
    bool compact;
    bool busy = false;
    // Covers x from 100 to 500 and y from 100 to 400, so (300, 300) lies inside it and (1000, 700)
    // outside.
    QRectF region { 100, 100, 400, 300 };
    // Declared before the session and therefore destroyed after it: the session's signals are gone
    // by the time the window deletes the toolbar.
    QWidget window;
    Beneath *beneath;
    AnnotationSession session;
    AnnotationToolbar *toolbar;
    // The full form's outputs in the order they fired. It is not cleared between steps, so
    // expectations list everything since the harness was made.
    QStringList outputs;
};

// Shortens the expected values below. The two flags are part of the comparison, so an icon with
// the right name but the wrong accent or mirroring does not match.
ToolIcon glyph(QStringView name, bool accent = false, bool mirrored = false)
{
    return tool_icon::Glyph { name.toString(), accent, mirrored };
}

// Feeds the toolbar inputs directly instead of going through the session, so states can be set up
// that no sequence of presses has to produce.
TEST(ToolbarBar, EveryButtonFollowsItsRules)
{
    Harness h;
    AnnotationToolbar &t = *h.toolbar;
    struct Case
    {
        const char *name;
        // Changes only the inputs the case is about; whatever it leaves alone keeps the value of a
        // new session in the full form.
        std::function<void(AnnotationToolbarInputs &)> given;
        E entry;
        bool active;
        bool enabled;
        ToolIcon icon;
    };
    using In = AnnotationToolbarInputs;
    // The three history flags are tested against each other: `canUndo` enables Undo but leaves
    // Redo and Delete all off, which wait for `canRedo` and `hasAnnotations`. One flag wired to
    // the wrong button shows up in the "off" rows.
    const Case cases[] = {
        { "move, no tool", [](In &) {}, E::move, true, true, glyph(u"open_with") },
        { "move, a tool", [](In &i) { i.tool = AnnotationTool::pen; }, E::move, false, true,
          glyph(u"open_with") },
        { "text", [](In &i) { i.tool = AnnotationTool::text; }, E::text, true, true,
          glyph(u"title") },
        { "text, other tool", [](In &i) { i.tool = AnnotationTool::eraser; }, E::text, false, true,
          glyph(u"title") },
        { "draw shows the pen", [](In &i) { i.tool = AnnotationTool::pen; }, E::draw, true, true,
          glyph(u"edit") },
        { "draw shows the highlighter, inactive under another tool",
          [](In &i) {
              // The current tool and the remembered drawing tool differ here, which separates the
              // two rules: the icon follows `drawTool`, while the active mark follows `tool`.
              i.tool = AnnotationTool::stamp;
              i.drawTool = AnnotationTool::highlighter;
          },
          E::draw, false, true, glyph(u"border_color") },
        { "draw shows the shape",
          [](In &i) {
              i.tool = AnnotationTool::shape;
              i.drawTool = AnnotationTool::shape;
              i.shapeKind = ShapeKind::diamond;
              i.shapeFill = ShapeFill::tint;
          },
          E::draw, true, true, tool_icon::Shape { ShapeKind::diamond, ShapeFill::tint } },
        { "stamp shows its kind",
          [](In &i) {
              i.tool = AnnotationTool::stamp;
              i.stampKind = StampKind::star;
          },
          E::stamp, true, true, glyph(u"star") },
        { "eraser", [](In &i) { i.tool = AnnotationTool::eraser; }, E::eraser, true, true,
          glyph(u"auto_fix_normal") },
        { "colour is active only with its panel open",
          [](In &i) {
              // An unusual colour, to prove that the disc carries the input's value. The next case
              // leaves the colour alone and so expects the session's initial 0xFFFF1F1F.
              i.color = 0xFF123456;
              i.tool = AnnotationTool::pen;
          },
          E::color, false, true, tool_icon::ColorDisc { 0xFF123456 } },
        { "colour panel open", [](In &i) { i.panel = ToolbarPanel::color; }, E::color, true, true,
          tool_icon::ColorDisc { 0xFFFF1F1F } },
        { "undo off", [](In &) {}, E::undo, false, false, glyph(u"undo") },
        { "undo on", [](In &i) { i.canUndo = true; }, E::undo, false, true, glyph(u"undo") },
        { "redo off", [](In &i) { i.canUndo = true; }, E::redo, false, false, glyph(u"redo") },
        { "redo on", [](In &i) { i.canRedo = true; }, E::redo, false, true, glyph(u"redo") },
        { "delete all off", [](In &i) { i.canUndo = true; }, E::clear, false, false,
          glyph(u"delete_outline") },
        { "delete all on", [](In &i) { i.hasAnnotations = true; }, E::clear, false, true,
          glyph(u"delete_outline") },
        { "copy", [](In &) {}, E::copy, false, true, glyph(u"content_copy") },
        { "save", [](In &) {}, E::save, false, true, glyph(u"save_alt") },
        { "upload link in the accent colour", [](In &) {}, E::upload, false, true,
          glyph(u"link", true) },
        { "upload spins while busy", [](In &i) { i.busy = true; }, E::upload, false, false,
          tool_icon::Spinner {} },
        { "close", [](In &) {}, E::close, false, true, glyph(u"close") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the harness's inputs for each case, so a flag set by one row cannot
        // leak into the next.
        In in = h.inputs();
        c.given(in);
        t.update(in);
        // Looked up after the update, since it is the updated toolbar that decides which buttons
        // exist and how they look.
        const BarButton *button = t.button(c.entry);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isActive(), c.active);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_TRUE(button->toolIcon() == c.icon);
        EXPECT_EQ(button->isDanger(), c.entry == E::close);
        // The spinner widget must exist exactly when the expected icon is a Spinner; one left over
        // from the busy case would fail in the "close" case after it.
        EXPECT_EQ(button->spinner() != nullptr, std::holds_alternative<tool_icon::Spinner>(c.icon));
    }

    // Read in the state the last case left behind, which is the plain full form, so these are the
    // full form's wordings. The compact form words the first one differently.
    const std::pair<E, const char *> tooltips[] = {
        { E::move, "Move selection" }, { E::text, "Text" },     { E::draw, "Draw" },
        { E::stamp, "Stamps" },        { E::eraser, "Eraser" }, { E::color, "Colour" },
        { E::undo, "Undo" },           { E::redo, "Redo" },     { E::clear, "Delete all" },
        { E::copy, "Copy" },           { E::save, "Save" },     { E::upload, "Upload link" },
        { E::close, "Close" },
    };
    for (const auto &[entry, tooltip] : tooltips)
        EXPECT_EQ(t.button(entry)->toolTip(), QString::fromUtf8(tooltip));
}

TEST(ToolbarBar, CompactFormIsTheRecordingBar)
{
    Harness h(true);
    AnnotationToolbar &t = *h.toolbar;
    // button() answers null for an entry the current form does not have.
    for (const E output : { E::copy, E::save, E::upload, E::close })
        EXPECT_EQ(t.button(output), nullptr);
    EXPECT_EQ(t.button(E::move)->toolTip(), "Pointer (use your apps)");
    EXPECT_TRUE(t.button(E::move)->toolIcon() == glyph(u"near_me", false, true));
    EXPECT_EQ(t.bar()->height(), 367);

    // The same toolbar rebuilt in the full form.
    h.compact = false;
    h.rebuild();
    // Lets a replaced bar be destroyed before the count below, which searches the whole tree by
    // name and would find two if the old one were still waiting.
    settle();
    EXPECT_EQ(t.bar()->height(), 532);
    EXPECT_EQ(t.button(E::move)->toolTip(), "Move selection");
    EXPECT_NE(t.button(E::close), nullptr);
    EXPECT_EQ(t.findChildren<GlassContainer *>(QStringLiteral("toolbarBar")).size(), 1);
}

// One long sequence in which each block starts from the state the block before it left, so steps
// cannot be reordered or removed on their own.
TEST(ToolbarBar, PressesDriveTheSession)
{
    Harness h;
    AnnotationSession &s = h.session;
    AnnotationToolbar &t = *h.toolbar;

    h.press(E::text);
    EXPECT_EQ(s.tool(), AnnotationTool::text);
    // Pressing the button of the current tool puts the tool away. Draw and Stamp differ: their
    // second press keeps the tool and closes the panel.
    h.press(E::text);
    EXPECT_EQ(s.tool(), std::nullopt);
    h.press(E::eraser);
    EXPECT_EQ(s.tool(), AnnotationTool::eraser);

    // Colour twice: open, close; the tool stays.
    h.press(E::color);
    EXPECT_EQ(s.panel(), ToolbarPanel::color);
    // The cast yields null for any other panel type, so this checks which panel is open and not
    // merely that there is one.
    EXPECT_TRUE(qobject_cast<ColorPanel *>(t.openPanel()));
    h.press(E::color);
    EXPECT_EQ(s.panel(), ToolbarPanel::none);
    EXPECT_EQ(t.openPanel(), nullptr);
    EXPECT_EQ(s.tool(), AnnotationTool::eraser);

    // Draw from another tool picks the last drawing tool and opens its panel; again closes it.
    h.press(E::draw);
    // The pen, because this session has not used another drawing tool yet.
    EXPECT_EQ(s.tool(), AnnotationTool::pen);
    EXPECT_EQ(s.panel(), ToolbarPanel::draw);
    h.press(E::draw);
    EXPECT_EQ(s.tool(), AnnotationTool::pen);
    EXPECT_EQ(s.panel(), ToolbarPanel::none);

    // The panel decision goes by the toolbar as it was pressed, not as choosing the tool left it.
    s.setTool(AnnotationTool::text);
    // Sets up a mix a press on Draw has not met so far: the text tool with the draw panel already
    // open. Coming from the eraser with no panel, the press above opened the panel; here it was
    // open at the press, so the same button closes it while still switching to the pen.
    s.setPanel(ToolbarPanel::draw);
    h.press(E::draw);
    EXPECT_EQ(s.tool(), AnnotationTool::pen);
    EXPECT_EQ(s.panel(), ToolbarPanel::none);

    h.press(E::stamp);
    EXPECT_EQ(s.tool(), AnnotationTool::stamp);
    EXPECT_EQ(s.panel(), ToolbarPanel::stamp);
    h.press(E::stamp);
    EXPECT_EQ(s.tool(), AnnotationTool::stamp);
    EXPECT_EQ(s.panel(), ToolbarPanel::none);

    h.press(E::move);
    EXPECT_EQ(s.tool(), std::nullopt);

    // Disabled buttons do nothing, and their presses stop at the toolbar.
    h.press(E::undo);
    // Nothing has been drawn yet, so both Undo and Delete all are disabled at this point.
    h.press(E::clear);
    EXPECT_EQ(h.beneath->presses, 0);
    h.drawStroke();
    // No rebuild is needed in between: the stroke changed the session, and its signal has already
    // updated the toolbar.
    EXPECT_TRUE(t.button(E::undo)->isEnabled());
    // Delete all is itself a step in the history. The count of annotations runs 1, then 0 after
    // it, 1 after Undo and 0 again after Redo.
    h.press(E::clear);
    EXPECT_TRUE(s.annotations().empty());
    h.press(E::undo);
    EXPECT_EQ(s.annotations().size(), 1u);
    h.press(E::redo);
    EXPECT_TRUE(s.annotations().empty());

    // While an upload runs, Upload link ignores presses; the other outputs work.
    h.busy = true;
    h.rebuild();
    h.press(E::upload);
    h.press(E::copy);
    h.press(E::save);
    EXPECT_EQ(h.outputs, (QStringList { "copy", "save" }));
    h.busy = false;
    h.rebuild();
    h.press(E::upload);
    h.press(E::close);
    // The list is cumulative. Exactly one "upload" in third place shows that the press made while
    // busy was dropped and not kept for later.
    EXPECT_EQ(h.outputs, (QStringList { "copy", "save", "upload", "close" }));
    EXPECT_EQ(h.beneath->presses, 0);
}

// Asks the window which child lies under a point, which is how Qt picks the receiver of a press,
// so overlapping widgets are tested without sending events.
TEST(ToolbarBar, OnlyTheBarAndTheOpenPanelTakeThePointer)
{
    Harness h;
    AnnotationToolbar &t = *h.toolbar;
    h.session.setPanel(ToolbarPanel::color);
    settle();
    const QRect bar = t.barRect();
    const QRect panel = t.panelRect();
    ASSERT_FALSE(bar.isEmpty());
    ASSERT_FALSE(panel.isEmpty());
    // Compares whole pixels with the placement's fractional rectangle, so the bar must be placed
    // without rounding. For the panel only the corner is compared, not the size.
    EXPECT_EQ(QRectF(bar), t.placement().bar);
    EXPECT_EQ(QPointF(panel.topLeft()), t.placement().panel->topLeft());
    // The keys find them.
    EXPECT_EQ(h.window.findChild<QWidget *>(QStringLiteral("toolbarBar")), t.bar());
    EXPECT_EQ(h.window.findChild<QWidget *>(QStringLiteral("toolbarPanel")), t.openPanel());

    EXPECT_EQ(h.window.childAt(QPoint(300, 300)), h.beneath); // inside the region
    EXPECT_EQ(h.window.childAt(QPoint(1000, 700)), h.beneath);
    // A point 24 px right of the bar's corner and 215 px below it has to hit the colour button
    // itself, not a container around it.
    EXPECT_EQ(h.window.childAt(bar.topLeft() + QPoint(24, 196 + 19)), t.button(E::color));
    // The panel's centre may fall on one of its controls or between them, so a descendant and the
    // panel itself are both accepted.
    EXPECT_TRUE(t.openPanel()->isAncestorOf(h.window.childAt(panel.center())) ||
                h.window.childAt(panel.center()) == t.openPanel());
    // bottomRight() of a QRect is the last pixel inside, so four further in both directions is
    // just outside the panel.
    EXPECT_EQ(h.window.childAt(panel.bottomRight() + QPoint(4, 4)), h.beneath);

    // Without a panel its area lets the pointer through again.
    h.press(E::color);
    EXPECT_TRUE(t.panelRect().isEmpty());
    // `panel` still holds the rectangle from before the press, which makes this the same point
    // that hit the panel a moment ago.
    EXPECT_EQ(h.window.childAt(panel.center()), h.beneath);
    EXPECT_EQ(h.window.findChild<QWidget *>(QStringLiteral("toolbarPanel")), nullptr);
}

TEST(ToolbarPanels, DrawPanelButtonsFollowTheirRules)
{
    Harness h;
    AnnotationSession &s = h.session;
    // Opens the panel through the session and not with the Draw button, which would also have
    // picked the pen and marked its button.
    s.setPanel(ToolbarPanel::draw);
    settle();
    auto *panel = qobject_cast<DrawPanel *>(h.toolbar->openPanel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 198);

    EXPECT_EQ(panel->penButton(false)->toolTip(), "Pen");
    EXPECT_EQ(panel->penButton(true)->toolTip(), "Highlighter");
    // The four widths on offer. They are whole numbers, so the cast to int gives labels such as "2
    // px" without a decimal part.
    for (const double w : { 2.0, 4.0, 6.0, 9.0 })
        EXPECT_EQ(panel->widthButton(w)->toolTip(), QStringLiteral("%1 px").arg(int(w)));
    EXPECT_EQ(panel->shapeButton(ShapeKind::rectangle, ShapeFill::solid)->toolTip(),
              "Rectangle (filled)");
    EXPECT_EQ(panel->shapeButton(ShapeKind::ellipse, ShapeFill::tint)->toolTip(),
              "Ellipse (highlight)");
    EXPECT_EQ(panel->shapeButton(ShapeKind::doubleArrow, ShapeFill::none)->toolTip(),
              "Double arrow");
    // Not every pair of kind and fill has a button; a line has no solid form, and the lookup
    // answers null for it.
    EXPECT_EQ(panel->shapeButton(ShapeKind::line, ShapeFill::solid), nullptr);

    // Takes the panel pointer by reference, so it follows the reassignments below when the panel
    // is opened again.
    const auto activeButtons = [&panel] {
        QStringList active;
        for (PanelButton *b : panel->findChildren<PanelButton *>()) {
            if (b->isActive())
                active << b->toolTip();
        }
        // Sorted so that expectations do not depend on the order of the buttons in the panel.
        active.sort();
        return active;
    };
    // A new session: no tool, width 4.
    EXPECT_EQ(activeButtons(), QStringList { "4 px" });
    // Line width keeps the panel open.
    h.press(panel->widthButton(9));
    EXPECT_EQ(s.strokeWidth(), 9);
    // The same object as before the press: a width change updates the open panel in place, so the
    // pointer stays usable.
    ASSERT_EQ(h.toolbar->openPanel(), panel);
    EXPECT_EQ(activeButtons(), QStringList { "9 px" });
    // A width no button offers marks none.
    s.setStrokeWidth(5);
    EXPECT_EQ(activeButtons(), QStringList {});

    s.pickPen(true);
    // Set again after choosing the tool, and the pointer is fetched anew below, since choosing a
    // tool may close the panel and the reopened one can be another object.
    s.setPanel(ToolbarPanel::draw);
    settle();
    panel = qobject_cast<DrawPanel *>(h.toolbar->openPanel());
    // The width is still 5, which matches none of 2, 4, 6 and 9, so the tool's button stands
    // alone.
    EXPECT_EQ(activeButtons(), QStringList { "Highlighter" });
    // The shape kind alone marks nothing while the tool is not a shape.
    EXPECT_EQ(s.shapeKind(), ShapeKind::rectangle);

    // Picking a shape closes the panel (the session's rule) and the press ends cleanly.
    h.press(panel->shapeButton(ShapeKind::diamond, ShapeFill::solid));
    EXPECT_EQ(s.tool(), AnnotationTool::shape);
    EXPECT_EQ(s.shapeKind(), ShapeKind::diamond);
    EXPECT_EQ(s.shapeFill(), ShapeFill::solid);
    EXPECT_EQ(s.panel(), ToolbarPanel::none);
    EXPECT_EQ(h.toolbar->openPanel(), nullptr);
    EXPECT_TRUE(h.toolbar->button(E::draw)->toolIcon() ==
                ToolIcon(tool_icon::Shape { ShapeKind::diamond, ShapeFill::solid }));

    s.setPanel(ToolbarPanel::draw);
    settle();
    panel = qobject_cast<DrawPanel *>(h.toolbar->openPanel());
    s.setStrokeWidth(2);
    // Width and tool are marked independently, so two buttons are active at once: the width 2 and
    // the diamond chosen before the panel was reopened. The digit sorts ahead of the letter.
    EXPECT_EQ(activeButtons(), (QStringList { "2 px", "Diamond (filled)" }));
    h.press(panel->penButton(false));
    EXPECT_EQ(s.tool(), AnnotationTool::pen);
    EXPECT_EQ(s.drawTool(), AnnotationTool::pen);
}

TEST(ToolbarPanels, StampPanelMarksTheKindOnlyWithTheStampTool)
{
    Harness h;
    AnnotationSession &s = h.session;
    h.press(E::stamp);
    auto *panel = qobject_cast<StampPanel *>(h.toolbar->openPanel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->size(), QSize(52, 262));
    // The comparison by index below relies on findChildren returning siblings in the order they
    // were added to the panel.
    QList<PanelButton *> buttons = panel->findChildren<PanelButton *>();
    ASSERT_EQ(buttons.size(), 6);
    const char *glyphs[] = {
        "check", "arrow_forward", "close", "favorite", "star", "question_mark"
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(buttons[i]->toolIcon() == glyph(QString::fromUtf8(glyphs[i])));
        EXPECT_TRUE(buttons[i]->toolTip().isEmpty());
        // Only the first, the check mark, because that is the kind a new session starts with.
        EXPECT_EQ(buttons[i]->isActive(), i == 0);
    }
    h.press(panel->stampButton(StampKind::heart));
    EXPECT_EQ(s.stampKind(), StampKind::heart);
    EXPECT_EQ(s.panel(), ToolbarPanel::none);
    EXPECT_TRUE(h.toolbar->button(E::stamp)->toolIcon() == glyph(u"favorite"));

    // With another tool, none is marked.
    s.setTool(AnnotationTool::pen);
    // The kind is still the heart from the press above, so the missing mark can come only from the
    // tool being the pen.
    s.setPanel(ToolbarPanel::stamp);
    settle();
    panel = qobject_cast<StampPanel *>(h.toolbar->openPanel());
    for (PanelButton *b : panel->findChildren<PanelButton *>())
        EXPECT_FALSE(b->isActive());
}

TEST(ToolbarPanels, ColorPanelRingsTheCurrentSwatchOrTheCustomDisc)
{
    Harness h;
    AnnotationSession &s = h.session;
    h.press(E::color);
    auto *panel = qobject_cast<ColorPanel *>(h.toolbar->openPanel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 198);
    ASSERT_EQ(panel->swatches().size(), 15u);
    // Collects the colours of the swatches that say they are selected and, on the way, checks that
    // the ring's width agrees: 2.5 for a selected swatch, 1.0 otherwise.
    const auto selected = [panel] {
        std::vector<QRgb> colors;
        for (ColorSwatch *swatch : panel->swatches()) {
            EXPECT_EQ(swatch->ringWidth(), swatch->isSelected() ? 2.5 : 1.0);
            if (swatch->isSelected())
                colors.push_back(swatch->color());
        }
        return colors;
    };
    EXPECT_EQ(selected(), std::vector<QRgb> { 0xFFFF1F1F });
    EXPECT_EQ(panel->swatches()[1]->color(), 0xFFFF1F1Fu);
    EXPECT_FALSE(panel->customButton()->isRinged());
    EXPECT_EQ(panel->customButton()->text(), QStringLiteral("Custom\u2026"));

    // A swatch sets the colour; the session closes the panel.
    h.press(panel->swatches()[13]);
    EXPECT_EQ(s.color(), 0xFF0E6E2Eu);
    EXPECT_EQ(h.toolbar->openPanel(), nullptr);
    EXPECT_TRUE(h.toolbar->button(E::color)->toolIcon() ==
                ToolIcon(tool_icon::ColorDisc { 0xFF0E6E2E }));

    s.setColor(0xFF0E6E2F);
    s.setPanel(ToolbarPanel::color);
    settle();
    panel = qobject_cast<ColorPanel *>(h.toolbar->openPanel());
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(panel->customButton()->isRinged());
}

// --- Pixels -------------------------------------------------------------------------------

QImage renderOn(QWidget *widget, QRgb background)
{
    // One image pixel per widget unit, so the coordinates in the tests below are positions inside
    // the widget.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(background);
    // With DrawChildren alone the widget's window background is left out, so pixels it does not
    // paint itself keep the given colour. The check for a button without a background depends on
    // this.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixel of `rect` nearest to `colour`, and how near it is.
int nearest(const QImage &image, const QRect &rect, QRgb colour)
{
    // Also the answer when the rectangle misses the image and the loops do not run. It is far
    // above the limits used below, so an empty area fails an "at most" check.
    int best = 255;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            best = qMin(best, colourDistance(image.pixel(x, y), colour));
    }
    return best;
}

TEST(ToolbarPixels, ActiveDangerAndDisabledFaces)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(int(brightness));
        QWidget host;
        // Set on the host before the buttons exist. They take the theme from it, so both themes
        // can be drawn without switching the application's.
        markThemeBrightness(&host, brightness);
        const VesperPalette &colors = VesperPalette::forBrightness(brightness);
        auto *active = new BarButton({ .tooltip = QStringLiteral("Text"),
                                       .onPressed = {},
                                       .icon = glyph(u"title"),
                                       .active = true },
                                     &host);
        auto *danger = new BarButton({ .tooltip = QStringLiteral("Close"),
                                       .onPressed = {},
                                       .icon = glyph(u"close"),
                                       .danger = true },
                                     &host);
        auto *enabled = new BarButton(
            { .tooltip = QStringLiteral("Undo"), .onPressed = {}, .icon = glyph(u"undo") }, &host);
        auto *disabled = new BarButton({ .tooltip = QStringLiteral("Undo"),
                                         .onPressed = {},
                                         .icon = glyph(u"undo"),
                                         .enabled = false },
                                       &host);
        // Far from the theme's text colour, so that fading shows.
        const QRgb under = brightness == Brightness::light ? 0xFFFFFFFF : 0xFF000000;

        // The gradient runs from its first colour at the left to its last at the right, under
        // the dark icon colour.
        const QImage a = renderOn(active, under);
        // Sampled 4 px from the left and at x 32 near the right, where the gradient has already
        // moved a little from its end colours; hence the wider tolerance of 14.
        EXPECT_LE(colourDistance(a.pixel(4, 18), vesper::gradientStart), 14);
        EXPECT_LE(colourDistance(a.pixel(32, 18), vesper::gradientEnd), 14);
        // Searches a 20 by 20 square for the best match instead of reading one pixel, because
        // which pixels the glyph covers fully depends on the font's rasterising.
        EXPECT_LE(nearest(a, QRect(8, 8, 20, 20), vesper::onGradient), 6);

        const QImage d = renderOn(danger, under);
        EXPECT_LE(colourDistance(d.pixel(4, 18), vesper::red), 2);
        EXPECT_LE(nearest(d, QRect(8, 8, 20, 20), 0xFFFFFFFF), 2);

        // Enabled icons in the text colour, disabled ones at alpha 0.35; no background.
        const QImage e = renderOn(enabled, under);
        const QImage x = renderOn(disabled, under);
        EXPECT_EQ(e.pixel(3, 3), under);
        EXPECT_LE(nearest(e, QRect(8, 8, 20, 20), colors.text.rgb()), 6);
        QColor faded = colors.text;
        // In the light theme the text 0x0D2A31 over white gives a red of 255 × 0.65 + 13 × 0.35,
        // about 170, far from the full-strength 13.
        faded.setAlphaF(0.35f);
        EXPECT_LE(nearest(x, QRect(8, 8, 20, 20), over(under, faded)), 6);
        // The best match in the square is still far off, so no pixel of the disabled icon has the
        // full text colour.
        EXPECT_GT(nearest(x, QRect(8, 8, 20, 20), colors.text.rgb()), 60);
    }
}

TEST(ToolbarPixels, SwatchAndCustomDiscRings)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(int(brightness));
        QWidget host;
        markThemeBrightness(&host, brightness);
        const QRgb ring =
            brightness == Brightness::light ? VesperPalette::light().text.rgb() : 0xFFFFFFFF;
        auto *swatch = new ColorSwatch(0xFFFF1F1F, {}, &host);
        auto *custom = new CustomColorButton({}, &host);
        // The host has no layout, so the button has to be given its preferred size before it is
        // drawn.
        custom->resize(custom->sizeHint());
        // Mid grey, to stay apart from both the dark ring of the light theme and the white ring of
        // the dark one.
        const QRgb under = 0xFF808080;

        // One pixel in from the disc's left edge, halfway down: the 2.5-px ring, or the fill.
        EXPECT_LE(colourDistance(renderOn(swatch, under).pixel(1, 13), 0xFFFF1F1F), 40);
        EXPECT_LE(colourDistance(renderOn(swatch, under).pixel(13, 13), 0xFFFF1F1F), 2);
        // The pixel at x 1 covers the stretch from 1 to 2 px: beyond an unselected ring 1 px wide,
        // but wholly inside the selected one of 2.5 px. The centre must not change.
        swatch->setSelected(true);
        EXPECT_LE(colourDistance(renderOn(swatch, under).pixel(1, 13), ring), 6);
        EXPECT_LE(colourDistance(renderOn(swatch, under).pixel(13, 13), 0xFFFF1F1F), 2);

        // The hue wheel sits 8 px in; its ring shows only when asked for.
        const int mid = custom->height() / 2;
        // x 9 is one pixel inside the wheel's left edge at 8, where a ring would be drawn.
        EXPECT_GT(colourDistance(renderOn(custom, under).pixel(9, mid), ring), 60);
        custom->setRinged(true);
        EXPECT_LE(colourDistance(renderOn(custom, under).pixel(9, mid), ring), 6);
    }
}

TEST(ToolbarPixels, BarColourDiscAndSpinner)
{
    Harness h;
    // No rebuild follows: setting the colour on the next line makes the session signal a change,
    // and that update picks up the busy flag as well.
    h.busy = true;
    h.session.setColor(0xFF2E8BFF);
    BarButton *color = h.toolbar->button(E::color);
    const QImage c = renderOn(color, 0xFFFFFFFF);
    // The button's middle is at 18, so the disc runs from 9 to 27. This reads its centre; x 10,
    // below, falls in the ring between 9 and 11.
    EXPECT_LE(colourDistance(c.pixel(18, 18), 0xFF2E8BFF), 2);
    // 18-px disc: its 2-px ring in the light theme's text colour, 1 px inside its edge.
    EXPECT_LE(colourDistance(c.pixel(10, 18), VesperPalette::light().text.rgb()), 8);

    BarButton *upload = h.toolbar->button(E::upload);
    ASSERT_TRUE(upload->spinner());
    EXPECT_TRUE(upload->spinner()->isVisible());
    // 16 px wide starting at 10, which centres it on the same point (18, 18) as the icon it
    // replaces.
    EXPECT_EQ(upload->spinner()->geometry(), QRect(10, 10, 16, 16));
    h.busy = false;
    h.rebuild();
    // Asked of the pointer taken before the rebuild: the button itself stays, and only its spinner
    // goes.
    EXPECT_EQ(upload->spinner(), nullptr);
    EXPECT_LE(nearest(renderOn(upload, 0xFFFFFFFF), QRect(8, 8, 20, 20),
                      VesperPalette::light().accent.rgb()),
              6);
}

TEST(ToolbarBar, TooltipShowsAfterTheRest)
{
    Harness h;
    BarButton *copy = h.toolbar->button(E::copy);
    QTest::mouseMove(copy, QPoint(18, 18));
    QCoreApplication::processEvents();
    // Without an enter event Qt has no hover to start the tooltip from, so the wait below would
    // only time out.
    if (!copy->underMouse())
        GTEST_SKIP() << "this platform sends no enter events";
    // Polls and returns as soon as the tooltip is visible; the 3000 ms are an upper limit.
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), "Copy");
    // The tooltip belongs to the whole application, so it is put away before another test can see
    // it.
    QToolTip::hideText();
}

} // namespace
} // namespace pictarra::testing
