// The colour picker as a modal layer inside its window: opening on a colour, picking on the
// square and the strip, every way out, keeping input and focus away from what lies behind, the
// glass's backdrop, and the colour panel's use of it.
#include "app/controls/toolbar/color_panel.h"
#include "app/controls/color_picker/color_picker_controls.h"
#include "app/controls/color_picker/color_picker_panel.h"
#include "app/controls/color_picker/color_picker_popup.h"
#include "app/controls/color_picker/color_swatch.h"
#include "app/controls/chrome/glass_container.h"
#include "integration/style_test_support.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

namespace pictarra::testing {
namespace {

using namespace app;

// Runs the queued work of a closing picker to its end. With no event loop running, processEvents()
// leaves objects passed to deleteLater() alive, so their deletion is sent by hand between two
// passes; without it a later findChild() could still return a closed popup.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A key typed on the keyboard: it goes to whatever has focus.
void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // The cast chooses between the QWidget and QWindow overloads, which a bare nullptr would leave
    // ambiguous.
    QTest::keyClick(static_cast<QWidget *>(nullptr), key, modifiers);
}

// A solid blue window with a text field, a button and an F2 shortcut behind the picker.
class Window : public QWidget
{
public:
    Window()
    {
        resize(900, 700);
        field = new QLineEdit(this);
        field->setGeometry(20, 20, 200, 30);
        button = new QPushButton(QStringLiteral("Behind"), this);
        button->setGeometry(20, 80, 120, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        auto *undo = new QShortcut(QKeySequence(Qt::Key_F2), this);
        QObject::connect(undo, &QShortcut::activated, [this] { ++shortcuts; });
        show();
        activateWindow();
        // An EXPECT, because ASSERT macros return from the function and cannot be used in a
        // constructor. The wait matters: QApplication::focusWidget() reports the field only once
        // this window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        field->setFocus();
        settle();
    }

    QLineEdit *field;
    QPushButton *button;
    int clicks = 0;
    int shortcuts = 0;

protected:
    // One flat, known colour lets the backdrop test predict its pixels: blue 255 under half black
    // comes to about 128.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 255)); }
};

// Runs the awaitable picker and keeps its answer.
struct Picking
{
    // Starts the picker, lets its events run and only then looks the popup up among the window's
    // children. The pointer stays null if none opened, hence the ASSERT_TRUE(p.popup) in the
    // tests, and it isn't reset when the picker closes, so they call findChild() again to see that
    // it has gone.
    Picking(QWidget *over, QColor color)
    {
        task = run(over, color);
        settle();
        popup = over->window()->findChild<ColorPickerPopup *>();
    }
    // The coroutine writes into this object when the picker closes, so a Picking must stay where
    // it is and live until then.
    QCoro::Task<> run(QWidget *over, QColor color)
    {
        auto picking = ColorPickerPopup::show(over, color);
        answer = co_await picking;
    }
    ColorPickerPanel *picker() const { return popup->picker(); }

    QCoro::Task<> task;
    // Two layers: the outer optional is empty while the picker is still open, the inner one is
    // empty when it closed without a colour. "Cancelled" is therefore an outer value holding
    // nothing.
    std::optional<std::optional<QColor>> answer;
    ColorPickerPopup *popup = nullptr;
};

TEST(ColorPicker, OpensOnTheColourAndUseGivesItBack)
{
    Window window;
    Picking p(&window, QColor::fromRgba(0xFFFF1F1F));
    ASSERT_TRUE(p.popup);
    EXPECT_TRUE(p.popup->isVisible());
    EXPECT_EQ(p.popup->geometry(), window.rect());
    EXPECT_EQ(p.popup->panel()->width(), 280);
    // Two pixels of slack in all, because halving odd sizes and QRect's integer centre both round.
    EXPECT_LE((p.popup->panel()->geometry().center() - window.rect().center()).manhattanLength(),
              2);
    EXPECT_EQ(p.picker()->hexText(), "#FF1F1F");
    // Hue knob at the strip's left end, the square's knob near its top-right corner.
    EXPECT_EQ(p.picker()->hueStrip()->knobLeft(), -8);
    // Red 255 with green and blue 31 has saturation (255 - 31) / 255 = 224/255, so on a square 248
    // wide the knob sits at about 217.9. The largest channel is 255, so value is 1 and the knob is
    // at the top, y 0.
    EXPECT_NEAR(p.picker()->square()->knobCentre().x(), 248 * 224.0 / 255, 1e-9);
    EXPECT_EQ(p.picker()->square()->knobCentre().y(), 0);

    QTest::mouseClick(p.picker()->useButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(p.answer.has_value());
    EXPECT_EQ(p.answer->value().rgba(), 0xFFFF1F1Fu);
    EXPECT_EQ(window.findChild<ColorPickerPopup *>(), nullptr);
}

TEST(ColorPicker, DraggingPinsAtTheEdgesAndTheStripSpansTheHues)
{
    Window window;
    Picking p(&window, QColor::fromRgba(0xFF0E6E2E));
    ASSERT_TRUE(p.popup);
    EXPECT_EQ(p.picker()->hexText(), "#0E6E2E");
    SaturationValueSquare *square = p.picker()->square();
    HueStrip *strip = p.picker()->hueStrip();

    // The middle of the 248 by 150 square: 124 / 248 gives saturation 0.5 and 1 - 75 / 150 gives
    // value 0.5.
    QTest::mousePress(square, Qt::LeftButton, {}, QPoint(124, 75));
    EXPECT_DOUBLE_EQ(p.picker()->hsv().saturation, 0.5);
    EXPECT_DOUBLE_EQ(p.picker()->hsv().value, 0.5);
    // With the button still down, a point outside the square is pinned to its nearest edge: x -40
    // becomes saturation 0, and y 400 becomes value 0, as value falls downwards.
    QTest::mouseMove(square, QPoint(-40, 400));
    EXPECT_EQ(p.picker()->hsv().saturation, 0);
    EXPECT_EQ(p.picker()->hsv().value, 0);
    EXPECT_EQ(p.picker()->hexText(), "#000000");
    QTest::mouseMove(square, QPoint(500, -30));
    EXPECT_EQ(p.picker()->hsv().saturation, 1);
    EXPECT_EQ(p.picker()->hsv().value, 1);
    QTest::mouseRelease(square, Qt::LeftButton, {}, QPoint(500, -30));
    const double hue = p.picker()->hsv().hue;

    // The strip's ends: hue 360 is the same red as hue 0.
    const int left = int(strip->stripRect().left());
    // Clicks are in the widget's coordinates, so the strip's own left edge is added. An offset of
    // 248 is the full length and gives hue 360, which stays 360 instead of wrapping to 0; that
    // keeps the knob at the right end, 248 - 8 = 240.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(left + 248, 9));
    EXPECT_EQ(p.picker()->hsv().hue, 360);
    EXPECT_EQ(p.picker()->hexText(), "#FF0000");
    EXPECT_EQ(strip->knobLeft(), 240);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(0, 9));
    EXPECT_EQ(p.picker()->hsv().hue, 0);
    EXPECT_EQ(p.picker()->hexText(), "#FF0000");
    // Halfway, 124 / 248 * 360 = 180. Saturation and value are still 1 from the drag on the
    // square, so the colour is pure cyan.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(left + 124, 9));
    EXPECT_EQ(p.picker()->hsv().hue, 180);
    EXPECT_NE(p.picker()->hsv().hue, hue);
    EXPECT_EQ(p.picker()->hexText(), "#00FFFF");
    EXPECT_EQ(p.picker()->preview()->color().rgba(), 0xFF00FFFFu);

    typeKey(Qt::Key_Return); // to whatever has focus: "Use"
    settle();
    ASSERT_TRUE(p.answer.has_value());
    EXPECT_EQ(p.answer->value().rgba(), 0xFF00FFFFu);
}

TEST(ColorPicker, GreyStartsAtRedAndTheSquareShowsRed)
{
    Window window;
    Picking p(&window, QColor::fromRgba(0xFF808080));
    ASSERT_TRUE(p.popup);
    // Equal channels define no hue, so the picker has to settle on one; 0 puts the knob at the
    // left end.
    EXPECT_EQ(p.picker()->hsv().hue, 0);
    EXPECT_EQ(p.picker()->hsv().saturation, 0);
    const QImage square = rendered(p.picker()->square());
    // The pure hue (red), white fading in from the left, black from the bottom.
    const auto expected = [](int x, int y) {
        // Samples at the pixel's centre, hence the 0.5. At (124, 75) white is about 0.498 and
        // light about 0.497, so red is 127 and green and blue are 63.
        const double white = 1 - (x + 0.5) / 248;
        const double light = 1 - (y + 0.5) / 150;
        const int rest = int(std::lround(255 * white * light));
        return qRgb(int(std::lround(255 * light)), rest, rest);
    };
    for (const QPoint at :
         { QPoint(240, 14), QPoint(14, 3), QPoint(124, 75), QPoint(60, 120), QPoint(200, 146) }) {
        // Packs the point into one number for the failure message: (240, 14) shows as 240014.
        SCOPED_TRACE(at.x() * 1000 + at.y());
        EXPECT_LE(colourDistance(square.pixel(at), expected(at.x(), at.y())), 4);
    }
    EXPECT_EQ(p.picker()->hueStrip()->knobLeft(), -8);
    // Closes the picker while p still exists, since the waiting coroutine writes its answer there.
    typeKey(Qt::Key_Escape);
    settle();
}

TEST(ColorPicker, EveryWayOutButUseAnswersNone)
{
    struct Way
    {
        const char *name;
        std::function<void(Window &, Picking &)> leave;
    };
    const Way ways[] = {
        { "Cancel",
          [](Window &, Picking &p) {
              QTest::mouseClick(p.picker()->cancelButton(), Qt::LeftButton);
          } },
        { "a click on the barrier",
          [](Window &, Picking &p) {
              // The panel is 280 wide and centred in a window of 900, so (5, 5) is well outside
              // it.
              QTest::mouseClick(p.popup, Qt::LeftButton, {}, QPoint(5, 5));
          } },
        { "Esc", [](Window &, Picking &) { typeKey(Qt::Key_Escape); } },
        { "Enter on Cancel",
          [](Window &, Picking &) {
              // Focus starts on "Use"; one Tab takes it to "Cancel", where Enter must cancel and
              // not accept.
              typeKey(Qt::Key_Tab);
              typeKey(Qt::Key_Return);
          } },
        { "the window goes away", [](Window &w, Picking &) { w.hide(); } },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // A fresh window and picker for each way, so that no focus or leftover popup carries over.
        Window window;
        Picking p(&window, QColor::fromRgba(0xFF2E8BFF));
        ASSERT_TRUE(p.popup);
        // A press on the panel's glass, between its controls, is not the barrier.
        const QRect panel = p.popup->panel()->geometry();
        // The event is sent to the popup itself, not to the panel, at a point 6 pixels below the
        // panel's top edge. The popup has to tell glass from barrier by position.
        QTest::mouseClick(p.popup, Qt::LeftButton, {}, panel.topLeft() + QPoint(140, 6));
        settle();
        ASSERT_FALSE(p.answer.has_value());

        way.leave(window, p);
        settle();
        ASSERT_TRUE(p.answer.has_value());
        EXPECT_FALSE(p.answer->has_value());
        EXPECT_EQ(window.findChild<ColorPickerPopup *>(), nullptr);
    }
}

TEST(ColorPicker, NothingBehindReactsAndFocusStaysInside)
{
    Window window;
    ASSERT_EQ(QApplication::focusWidget(), window.field);
    // Proves that the shortcut works before the picker opens; otherwise its later silence would
    // mean nothing. The count of 1 is the baseline for the checks below.
    typeKey(Qt::Key_F2);
    ASSERT_EQ(window.shortcuts, 1);
    Picking p(&window, QColor::fromRgba(0xFF2E8BFF));
    ASSERT_TRUE(p.popup);
    const auto focusInside = [&p] {
        QWidget *focus = QApplication::focusWidget();
        return focus && p.popup->isAncestorOf(focus);
    };
    EXPECT_TRUE(focusInside());
    EXPECT_EQ(QApplication::focusWidget(), p.picker()->useButton());

    // Tab goes round the picker's buttons and never leaves it.
    for (int i = 0; i < 5; ++i) {
        typeKey(Qt::Key_Tab);
        EXPECT_TRUE(focusInside());
    }
    typeKey(Qt::Key_Backtab);
    EXPECT_TRUE(focusInside());

    // The window's shortcut stays quiet; keys and clicks aimed at what lies behind go nowhere.
    typeKey(Qt::Key_F2);
    // QTest delivers these straight to the named widgets, past focus and hit testing, so merely
    // covering the window would not stop them.
    QTest::keyClicks(window.field, QStringLiteral("abc"));
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.shortcuts, 1);
    EXPECT_EQ(window.clicks, 0);
    EXPECT_TRUE(window.field->text().isEmpty());
    // Focus moved behind comes back.
    window.field->setFocus();
    settle();
    EXPECT_TRUE(focusInside());
    ASSERT_FALSE(p.answer.has_value());

    typeKey(Qt::Key_Escape);
    settle();
    ASSERT_TRUE(p.answer.has_value());
    // Afterwards the window works again, with its focus where it was.
    EXPECT_EQ(QApplication::focusWidget(), window.field);
    typeKey(Qt::Key_F2);
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.shortcuts, 2);
    EXPECT_EQ(window.clicks, 1);
}

TEST(ColorPicker, GlassBlursWhatLiesBehindUnderTheBarrier)
{
    Window window;
    Picking p(&window, QColor::fromRgba(0xFF2E8BFF));
    ASSERT_TRUE(p.popup);
    const BackdropSource::Picture picture = p.popup->backdropPicture();
    ASSERT_FALSE(picture.image.isNull());
    // It covers the panel, and shows the window's blue under half black, not the panel itself.
    const QRectF covered(picture.origin, QSizeF(picture.image.size()) / picture.scale);
    EXPECT_TRUE(covered.contains(QRectF(p.popup->panel()->geometry())));
    const QPoint centre =
        ((QPointF(p.popup->panel()->geometry().center()) - picture.origin) * picture.scale)
            .toPoint();
    // Blurring a flat colour leaves it unchanged, so the panel's centre should be plain dimmed
    // blue. Any of the picker's own drawing in the picture would shift it.
    EXPECT_LE(colourDistance(picture.image.pixel(centre), qRgb(0, 0, 128)), 2);
    // The layer itself dims the whole window.
    const QImage shown = rendered(&window);
    EXPECT_LE(colourDistance(shown.pixel(890, 690), qRgb(0, 0, 128)), 2);
    typeKey(Qt::Key_Escape);
    settle();
}

TEST(ColorPicker, PanelSetsThePickedColourAndRingsTheMatchingSwatch)
{
    Window window;
    std::vector<QRgb> set;
    ColorPanel *panel = nullptr;
    // The callback uses `panel` by reference and feeds the chosen colour back through update(), so
    // the pointer is declared before the constructor call that fills it.
    panel = new ColorPanel({ 0xFF7FC97F },
                           { .setColor =
                                 [&](QRgb color) {
                                     set.push_back(color);
                                     panel->update({ color });
                                 } },
                           &window);
    panel->move(500, 40);
    panel->show();
    settle();
    const auto ringed = [&panel] {
        std::vector<QRgb> colors;
        for (ColorSwatch *swatch : panel->swatches()) {
            if (swatch->isSelected())
                colors.push_back(swatch->color());
        }
        return colors;
    };
    EXPECT_EQ(ringed(), std::vector<QRgb> { 0xFF7FC97F });

    // Custom…, dragged to a colour of no swatch, then Use.
    QTest::mouseClick(panel->customButton(), Qt::LeftButton);
    settle();
    auto *popup = window.findChild<ColorPickerPopup *>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->picker()->hexText(), "#7FC97F");
    QTest::mouseClick(popup->picker()->square(), Qt::LeftButton, {}, QPoint(200, 20));
    // Read before "Use" is clicked, because the popup is gone after that.
    const QRgb custom = popup->picker()->color().rgba();
    QTest::mouseClick(popup->picker()->useButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(set, std::vector<QRgb> { custom });
    EXPECT_TRUE(ringed().empty());
    EXPECT_TRUE(panel->customButton()->isRinged());

    // Cancelled: nothing changes.
    QTest::mouseClick(panel->customButton(), Qt::LeftButton);
    settle();
    // A new popup is made for each opening, so the earlier pointer must not be reused.
    popup = window.findChild<ColorPickerPopup *>();
    ASSERT_TRUE(popup);
    QTest::mouseClick(popup->picker()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(set.size(), 1u);

    // A picked colour equal to a swatch rings that swatch and not the custom disc.
    panel->update({ 0xFF4FD8E8 });
    QTest::mouseClick(panel->customButton(), Qt::LeftButton);
    settle();
    popup = window.findChild<ColorPickerPopup *>();
    ASSERT_TRUE(popup);
    QTest::mouseClick(popup->picker()->square(), Qt::LeftButton, {}, QPoint(10, 140));
    // Back to where it started, through the hex round trip.
    popup->picker()->pickHue(HsvColor::fromColor(QColor::fromRgba(0xFF0E6E2E)).hue / 360 * 248);
    const HsvColor target = HsvColor::fromColor(QColor::fromRgba(0xFF0E6E2E));
    popup->picker()->pickSaturationValue({ target.saturation * 248, (1 - target.value) * 150 },
                                         { 248, 150 });
    EXPECT_EQ(popup->picker()->hexText(), "#0E6E2E");
    QTest::mouseClick(popup->picker()->useButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(set.back(), 0xFF0E6E2Eu);
    EXPECT_EQ(ringed(), std::vector<QRgb> { 0xFF0E6E2E });
    EXPECT_FALSE(panel->customButton()->isRinged());
}

TEST(ColorPicker, NoWindowNoPicker)
{
    std::optional<std::optional<QColor>> answer;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // named variable instead of being called as a temporary.
    auto ask = [&]() -> QCoro::Task<> {
        auto picking = ColorPickerPopup::show(nullptr, Qt::red);
        answer = co_await picking;
    };
    auto running = ask();
    settle();
    // With no window to cover, the awaitable must still finish, with no colour, and not leave its
    // caller waiting.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

} // namespace
} // namespace pictarra::testing
