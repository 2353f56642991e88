// The capture editor while a region is annotated, on the real widget: the pointer over the
// region, the text typed in place, the toolbar and its panels and the colour picker, driven by
// synthesised events through the window and checked by the editor's state and pixels.
#include "app/controls/annotation/annotation_painter.h"
#include "app/controls/annotation/annotation_session.h"
#include "app/controls/toolbar/annotation_toolbar.h"
#include "app/controls/toolbar/bar_button.h"
#include "app/controls/toolbar/color_panel.h"
#include "app/controls/color_picker/color_picker_controls.h"
#include "app/controls/color_picker/color_picker_panel.h"
#include "app/controls/color_picker/color_picker_popup.h"
#include "app/controls/color_picker/color_swatch.h"
#include "app/controls/toolbar/draw_panel.h"
#include "app/controls/cover/inline_text_field.h"
#include "app/controls/toolbar/panel_button.h"
#include "app/controls/chrome/progress_ring.h"
#include "app/controls/toolbar/stamp_panel.h"
#include "app/controls/toolbar/toolbar_placement.h"
#include "app/screens/capture/quickclip_capture_screen.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace pictarra::app;

namespace {

constexpr QSize kWindow(1000, 700);
constexpr QRect kRegion(100, 80, 300, 200);

void settle()
{
    // Two rounds: what a zero timer queues may queue another.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class AnnotatingTest : public ::testing::Test
{
protected:
    void open(bool recordMode = false)
    {
        QuickclipCaptureScreen::Actions actions {
            .close = [this] { outputs << "close"; },
            .recordArea = {},
            .recordingSettingsChanged = {},
            .copy = [this] { outputs << "copy"; },
            .save = [this] { outputs << "save"; },
            .upload = [this] { outputs << "upload"; },
        };
        if (recordMode)
            actions.recordArea = [](const QRectF &) {};
        QImage picture(kWindow, QImage::Format_RGB32);
        picture.fill(qRgb(40, 40, 40));
        screen = std::make_unique<QuickclipCaptureScreen>(
            QuickclipCaptureScreen::Inputs { picture, RecordingSettings() }, std::move(actions));
        screen->resize(kWindow);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        drag(kRegion.topLeft(), kRegion.topLeft() + QPoint(kRegion.width(), kRegion.height()));
        ASSERT_EQ(screen->selection(), QRectF(kRegion));
        settle();
    }

    QWindow *window() { return screen->windowHandle(); }
    AnnotationSession &session() { return screen->annotationSession(); }
    AnnotationToolbar &toolbar() { return *screen->toolbar(); }

    void drag(QPoint from, QPoint to, const std::function<void()> &midway = {})
    {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(window(), from + (to - from) * step / 4);
            if (step == 2 && midway)
                midway();
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }

    // A click through the window where `widget` is, as a user's would land.
    void click(QWidget *widget, QPoint at = { -1, -1 })
    {
        ASSERT_TRUE(widget);
        const QPoint local = at.x() < 0 ? widget->rect().center() : at;
        QTest::mouseClick(window(), Qt::LeftButton, {}, widget->mapTo(screen.get(), local));
        settle();
    }
    void click(QPoint position)
    {
        QTest::mouseClick(window(), Qt::LeftButton, {}, position);
        settle();
    }
    void press(ToolbarEntry entry) { click(toolbar().button(entry)); }

    // Sent straight to the editor, past the handles that lie over the region's corners.
    void send(QEvent::Type type, QPointF position)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, screen->mapToGlobal(position), button, buttons, {});
        QCoreApplication::sendEvent(screen.get(), &event);
    }

    void typeInField(const QString &text)
    {
        ASSERT_TRUE(screen->textField());
        QTest::keyClicks(screen->textField(), text);
    }
    void keyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    QImage render()
    {
        QImage image(kWindow, QImage::Format_RGB32);
        screen->render(&image);
        return image;
    }

    std::unique_ptr<QuickclipCaptureScreen> screen;
    QStringList outputs;
};

// The bounding box of the pixels close to `color`.
QRect boxOf(const QImage &image, QRgb color, const QRect &within, int tolerance = 40)
{
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(color)) + std::abs(qGreen(p) - qGreen(color)) +
                    std::abs(qBlue(p) - qBlue(color)) <=
                tolerance)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST_F(AnnotatingTest, TheToolbarStandsBesideTheRegionAndFollowsIt)
{
    open();
    ASSERT_TRUE(screen->toolbar());
    EXPECT_FALSE(toolbar().inputs().compact);
    const ToolbarPlacement expected =
        placeToolbar(QRectF(kRegion), QSizeF(kWindow), ToolbarPanel::none, false);
    EXPECT_EQ(QRectF(toolbar().barRect()), expected.bar);
    // Over every layer but nothing: the text field lies beneath it.
    screen->annotationSession().setTool(AnnotationTool::text);
    send(QEvent::MouseButtonPress, QPointF(390, 100));
    send(QEvent::MouseButtonRelease, QPointF(390, 100));
    settle();
    ASSERT_TRUE(screen->textField() && screen->textField()->isVisible());
    const QWidgetList layers = [&] {
        QWidgetList list;
        for (QObject *child : screen->children()) {
            if (child->isWidgetType() && static_cast<QWidget *>(child)->isVisible())
                list << static_cast<QWidget *>(child);
        }
        return list;
    }();
    EXPECT_EQ(layers.back(), screen->toolbar());
    EXPECT_EQ(layers[layers.size() - 2], screen->textField());
    keyToFocus(Qt::Key_Escape);

    // Moved with the region (no tool: a drag inside moves it), and by the arrow keys.
    session().setTool(std::nullopt);
    drag(QPoint(250, 180), QPoint(200, 230));
    EXPECT_EQ(screen->selection(), QRectF(50, 130, 300, 200));
    EXPECT_EQ(QRectF(toolbar().barRect()),
              placeToolbar(*screen->selection(), QSizeF(kWindow), ToolbarPanel::none, false).bar);
    QTest::keyClick(screen.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(toolbar().barRect().left(), 50 + 10 + 300 + 10);

    // Pointer shapes: the tool's over the region, the arrow over the bar.
    const std::vector<std::pair<std::optional<AnnotationTool>, Qt::CursorShape>> cursors {
        { std::nullopt, Qt::SizeAllCursor },
        { AnnotationTool::text, Qt::IBeamCursor },
        { AnnotationTool::stamp, Qt::PointingHandCursor },
        { AnnotationTool::eraser, Qt::PointingHandCursor },
        { AnnotationTool::pen, Qt::CrossCursor },
        { AnnotationTool::shape, Qt::CrossCursor },
    };
    QTest::mouseMove(window(), QPoint(150, 200));
    for (const auto &[tool, shape] : cursors) {
        session().setTool(tool); // the pointer rests: the new tool's shape shows at once
        EXPECT_EQ(screen->cursor().shape(), shape);
    }
    EXPECT_EQ(toolbar().bar()->cursor().shape(), Qt::ArrowCursor);

    // In record mode there is no toolbar.
    open(true);
    EXPECT_EQ(screen->toolbar(), nullptr);
}

TEST_F(AnnotatingTest, ToolsChosenOnTheToolbarDrawLiveAndClampedIntoTheRegion)
{
    open();
    // Draw opens its panel with the pen chosen; a drag on the region closes the panel.
    press(ToolbarEntry::draw);
    ASSERT_EQ(session().tool(), AnnotationTool::pen);
    ASSERT_EQ(session().panel(), ToolbarPanel::draw);
    auto *draw = qobject_cast<DrawPanel *>(toolbar().openPanel());
    ASSERT_TRUE(draw);
    click(draw->widthButton(9));
    EXPECT_EQ(session().strokeWidth(), 9);
    EXPECT_EQ(session().panel(), ToolbarPanel::draw); // a width leaves it open

    // The stroke shows while it is drawn, and past the right edge it runs along that edge.
    QImage midway;
    drag(QPoint(300, 150), QPoint(520, 250), [&] { midway = render(); });
    EXPECT_EQ(session().panel(), ToolbarPanel::none);
    EXPECT_NE(boxOf(midway, 0xFFFF1F1F, kRegion), QRect());
    ASSERT_EQ(session().annotations().size(), 1u);
    const auto &stroke = std::get<FreehandAnnotation>(*session().annotations().front());
    EXPECT_EQ(stroke.points.front(), QPointF(300, 150)); // where the press was
    EXPECT_EQ(stroke.points.back(), QPointF(400, 250));
    int alongEdge = 0;
    for (const QPointF &p : stroke.points) {
        EXPECT_TRUE(QRectF(kRegion).adjusted(0, 0, 0.001, 0.001).contains(p));
        alongEdge += p.x() == 400;
    }
    EXPECT_GE(alongEdge, 2);
    EXPECT_EQ(stroke.strokeWidth, 9);

    // A shape from the panel: the tool, kind and fill; drawn within the region.
    press(ToolbarEntry::draw); // the pen is still chosen: this opens the panel
    ASSERT_EQ(session().panel(), ToolbarPanel::draw);
    click(qobject_cast<DrawPanel *>(toolbar().openPanel())
              ->shapeButton(ShapeKind::ellipse, ShapeFill::solid));
    EXPECT_EQ(session().tool(), AnnotationTool::shape);
    EXPECT_EQ(session().panel(), ToolbarPanel::none);
    drag(QPoint(120, 100), QPoint(20, 20));
    const auto &shape = std::get<ShapeAnnotation>(*session().annotations().back());
    EXPECT_EQ(shape.kind, ShapeKind::ellipse);
    EXPECT_EQ(shape.end, QPointF(kRegion.topLeft()));

    // The eraser takes the topmost hit.
    press(ToolbarEntry::eraser);
    click(QPoint(395, 230));
    ASSERT_EQ(session().annotations().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ShapeAnnotation>(*session().annotations().front()));
}

TEST_F(AnnotatingTest, AStampAtTheCornerIsCentredOnItAndCutByTheRegion)
{
    open();
    press(ToolbarEntry::stamp);
    ASSERT_EQ(session().panel(), ToolbarPanel::stamp);
    auto *stamps = qobject_cast<StampPanel *>(toolbar().openPanel());
    ASSERT_TRUE(stamps);
    session().setStrokeWidth(9);
    click(stamps->stampButton(StampKind::heart));
    EXPECT_EQ(session().tool(), AnnotationTool::stamp);
    EXPECT_EQ(session().panel(), ToolbarPanel::none);

    const QPointF corner = QRectF(kRegion).bottomRight();
    send(QEvent::MouseButtonPress, corner);
    send(QEvent::MouseButtonRelease, corner);
    ASSERT_EQ(session().annotations().size(), 1u);
    const auto &stamp = std::get<StampAnnotation>(*session().annotations().front());
    EXPECT_EQ(stamp.center, corner);
    EXPECT_EQ(stamp.size, 56);
    EXPECT_EQ(stamp.kind, StampKind::heart);

    // Only the quarter inside the region shows (the probe stops short of the toolbar's bar).
    const QImage image = render();
    const QRect probe(corner.toPoint() - QPoint(40, 40), QSize(50, 80));
    const QRect inside = boxOf(image, 0xFFFF1F1F, probe);
    ASSERT_FALSE(inside.isEmpty());
    EXPECT_EQ(inside.right(), kRegion.x() + kRegion.width() - 1);
    EXPECT_EQ(inside.bottom(), kRegion.y() + kRegion.height() - 1);
    EXPECT_GT(inside.left(), corner.x() - 28 - 1);
}

TEST_F(AnnotatingTest, UndoDuringADragKeepsTheStrokeBeingDrawn)
{
    open();
    session().pickPen(false);
    drag(QPoint(150, 120), QPoint(200, 160));
    ASSERT_EQ(session().annotations().size(), 1u);
    drag(QPoint(150, 200), QPoint(300, 220),
         [&] { QTest::keyClick(screen.get(), Qt::Key_Z, Qt::ControlModifier); });
    ASSERT_EQ(session().annotations().size(), 1u);
    const auto &stroke = std::get<FreehandAnnotation>(*session().annotations().front());
    EXPECT_EQ(stroke.points.front(), QPointF(150, 200));
    EXPECT_EQ(stroke.points.back(), QPointF(300, 220));
    // The undo and the finished stroke are two steps: undoing goes back to nothing.
    QTest::keyClick(screen.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(session().annotations().empty());
}

TEST_F(AnnotatingTest, TextTypedInPlace)
{
    open();
    press(ToolbarEntry::text);
    ASSERT_EQ(session().tool(), AnnotationTool::text);

    // Enter: the trimmed text at the tapped point, one undo step; blank or empty adds nothing.
    struct Case
    {
        QString typed;
        std::optional<QString> added;
    };
    const std::vector<Case> cases {
        { "", std::nullopt },
        { "    ", std::nullopt },
        { "  Hello there ", QStringLiteral("Hello there") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const std::size_t before = session().undoStack().size();
        click(QPoint(150, 120));
        ASSERT_EQ(screen->textEditPosition(), QPointF(150, 120));
        ASSERT_TRUE(screen->textField()->hasFocus());
        EXPECT_EQ(screen->textField()->pos(), QPoint(150, 120));
        typeInField(c.typed);
        keyToFocus(Qt::Key_Return);
        EXPECT_EQ(screen->textEditPosition(), std::nullopt);
        EXPECT_FALSE(screen->textField()->isVisible());
        EXPECT_TRUE(screen->hasFocus()); // the editor's keys work again
        EXPECT_EQ(session().undoStack().size(), before + (c.added ? 1 : 0));
        if (c.added) {
            const auto &text = std::get<TextAnnotation>(*session().annotations().back());
            EXPECT_EQ(text.text, *c.added);
            EXPECT_EQ(text.position, QPointF(150, 120));
            EXPECT_EQ(text.fontSize, 22);
        }
    }
    session().clearAll();
    const std::size_t steps = session().undoStack().size();

    // Esc cancels the field; the second Esc ends the capture.
    click(QPoint(200, 150));
    typeInField("gone");
    keyToFocus(Qt::Key_Escape);
    EXPECT_EQ(screen->textEditPosition(), std::nullopt);
    EXPECT_TRUE(outputs.isEmpty());
    EXPECT_EQ(session().undoStack().size(), steps);
    keyToFocus(Qt::Key_Escape);
    EXPECT_EQ(outputs, QStringList { "close" });

    // A tap elsewhere ends the open text by the loss of focus and opens a new field there.
    click(QPoint(120, 100));
    typeInField("first");
    click(QPoint(250, 200));
    ASSERT_EQ(session().annotations().size(), 1u);
    EXPECT_EQ(std::get<TextAnnotation>(*session().annotations().back()).text, "first");
    EXPECT_EQ(screen->textEditPosition(), QPointF(250, 200));
    EXPECT_TRUE(screen->textField()->text().isEmpty());

    // A toolbar button pressed while typing: the text is committed first, at the width and
    // colour it was typed in, then the button acts.
    session().setStrokeWidth(9);
    typeInField("second");
    EXPECT_EQ(screen->textField()->font().pixelSize(), 32);
    EXPECT_EQ(screen->textField()->font().weight(), QFont::DemiBold);
    press(ToolbarEntry::undo);
    EXPECT_EQ(screen->textEditPosition(), std::nullopt);
    ASSERT_EQ(session().annotations().size(), 1u); // "second" added, then undone
    ASSERT_EQ(session().redoStack().size(), 1u);
    const auto &undone = std::get<TextAnnotation>(*session().redoStack().back().back());
    EXPECT_EQ(undone.text, "second");
    EXPECT_EQ(undone.fontSize, 32);

    // A press on the region outside the field with another tool commits as well.
    press(ToolbarEntry::text); // the text tool was still chosen: this clears it
    press(ToolbarEntry::text);
    click(QPoint(120, 240));
    typeInField("third");
    session().setTool(std::nullopt);
    drag(QPoint(300, 120), QPoint(310, 125));
    EXPECT_EQ(std::get<TextAnnotation>(*session().annotations().back()).text, "third");
}

TEST_F(AnnotatingTest, TheFieldGrowsWithItsTextAndLinesUpWithTheCommittedText)
{
    open();
    session().setTool(AnnotationTool::text);
    session().setColor(0xFF00FF00);
    click(QPoint(120, 100));
    InlineTextField *field = screen->textField();
    EXPECT_EQ(field->width(), InlineTextField::kMinimumWidth);
    typeInField("Wide enough text");
    const int grown = field->width();
    EXPECT_GT(grown, InlineTextField::kMinimumWidth);
    typeInField(QString(200, QLatin1Char('m')));
    EXPECT_EQ(field->width(), InlineTextField::kMaximumWidth);
    field->setText("Lined up");
    settle();
    // The field's text and the committed text, weights 600 and 700, cover the same place.
    const QRect probe(100, 90, 300, 60);
    const QImage typed = render();
    keyToFocus(Qt::Key_Return);
    const QImage committed = render();
    const QRect a = boxOf(typed, 0xFF00FF00, probe);
    const QRect b = boxOf(committed, 0xFF00FF00, probe);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(a.left(), b.left());
    EXPECT_EQ(a.top(), b.top());
    EXPECT_NEAR(a.bottom(), b.bottom(), 1);
    EXPECT_NEAR(a.right(), b.right(), 3); // the heavier weight is a little wider
}

TEST_F(AnnotatingTest, OutputsAndTheUploadingFlag)
{
    open();
    for (const ToolbarEntry entry :
         { ToolbarEntry::copy, ToolbarEntry::save, ToolbarEntry::upload, ToolbarEntry::close })
        press(entry);
    EXPECT_EQ(outputs, (QStringList { "copy", "save", "upload", "close" }));

    outputs.clear();
    screen->setUploading(true);
    BarButton *upload = toolbar().button(ToolbarEntry::upload);
    EXPECT_TRUE(upload->spinner());
    press(ToolbarEntry::upload);
    press(ToolbarEntry::copy);
    press(ToolbarEntry::save);
    EXPECT_EQ(outputs, (QStringList { "copy", "save" }));
    screen->setUploading(false);
    EXPECT_FALSE(upload->spinner());
    press(ToolbarEntry::upload);
    EXPECT_EQ(outputs, (QStringList { "copy", "save", "upload" }));
}

TEST_F(AnnotatingTest, PanelsOpenCloseAndTheCustomColourComesFromThePicker)
{
    open();
    press(ToolbarEntry::color);
    ASSERT_EQ(session().panel(), ToolbarPanel::color);
    auto *colors = qobject_cast<ColorPanel *>(toolbar().openPanel());
    ASSERT_TRUE(colors);
    // Esc with a panel open closes only the panel.
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    EXPECT_EQ(session().panel(), ToolbarPanel::none);
    EXPECT_TRUE(outputs.isEmpty());

    press(ToolbarEntry::color);
    click(qobject_cast<ColorPanel *>(toolbar().openPanel())->swatches()[4]);
    EXPECT_EQ(session().color(), 0xFF2E8BFFu);
    EXPECT_EQ(session().panel(), ToolbarPanel::none);

    press(ToolbarEntry::color);
    click(qobject_cast<ColorPanel *>(toolbar().openPanel())->customButton());
    auto *popup = screen->findChild<ColorPickerPopup *>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->picker()->hexText(), "#2E8BFF");
    QTest::mouseClick(popup->picker()->square(), Qt::LeftButton, {}, QPoint(200, 20));
    const QRgb picked = popup->picker()->color().rgba();
    QTest::mouseClick(popup->picker()->useButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(session().color(), picked);
    EXPECT_EQ(screen->findChild<ColorPickerPopup *>(), nullptr);
    EXPECT_EQ(toolbar().inputs().color, picked);
}

} // namespace
