// The capture editor's selection on the real widget, driven by synthesised pointer and key
// events (through the window, so that they reach whichever child lies under the pointer) and
// checked by its state and by its pixels.
#include "app/controls/toolbar/annotation_toolbar.h"
#include "app/controls/toolbar/bar_button.h"
#include "app/controls/cover/capture_hint.h"
#include "app/controls/cover/scrim_painter.h"
#include "app/screens/capture/quickclip_capture_screen.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <memory>
#include <vector>

using namespace pictarra::app;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}
QT_END_NAMESPACE

namespace {

constexpr QSize kWindow(480, 300);

// No two nearby pixels alike, so that a picture shifted or resampled by one pixel shows.
QImage patternImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 13 + (x >> 8) * 50) & 0xFF);
    }
    return image;
}

std::optional<QPoint> firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QPoint(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

class CaptureScreenTest : public ::testing::Test
{
protected:
    void open(bool recordMode = false, double ratio = 1.0, QSize size = kWindow)
    {
        QuickclipCaptureScreen::Actions actions {
            .close = [this] { ++closes; },
            .recordArea = {},
            .recordingSettingsChanged = {},
            .copy = {},
            .save = {},
            .upload = {},
        };
        if (recordMode)
            actions.recordArea = [this](const QRectF &area) { recorded.push_back(area); };
        picture = patternImage(size * ratio);
        screen = std::make_unique<QuickclipCaptureScreen>(
            QuickclipCaptureScreen::Inputs { picture, RecordingSettings() }, std::move(actions));
        screen->resize(size);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    }

    QWindow *window() { return screen->windowHandle(); }

    // A left-button drag through the window, in a few steps.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window(), from + (to - from) * step / 4);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }

    // Sent straight to the editor, for positions between pixels.
    void send(QEvent::Type type, QPointF position)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, screen->mapToGlobal(position), button, buttons, {});
        QCoreApplication::sendEvent(screen.get(), &event);
    }

    void select(QRect region)
    {
        drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
        ASSERT_EQ(screen->phase(), Phase::annotating);
        ASSERT_EQ(screen->selection(), QRectF(region));
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(screen.get(), k, modifiers);
    }

    // The editor as it shows on a device of `ratio`, painted over `dirty` only (default: all).
    QImage render(double ratio, QImage base = {}, const QRegion &dirty = {})
    {
        if (base.isNull()) {
            base = QImage(screen->size() * ratio, QImage::Format_RGB32);
            base.fill(Qt::magenta);
        }
        base.setDevicePixelRatio(ratio);
        // The region lands with its top-left at the offset given.
        const QRegion region = dirty.isEmpty() ? QRegion(screen->rect()) : dirty;
        screen->render(&base, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        return base;
    }

    QImage picture;
    std::unique_ptr<QuickclipCaptureScreen> screen;
    int closes = 0;
    std::vector<QRectF> recorded;
};

TEST_F(CaptureScreenTest, ADragSelectsTheRegionAndShowsTheHandles)
{
    open();
    ASSERT_TRUE(screen->hint()->isVisible());
    EXPECT_EQ(screen->hint()->text(), QStringLiteral("Drag to select an area  ·  Esc to cancel"));
    EXPECT_EQ(screen->hint()->fullScreenButton(), nullptr);
    EXPECT_EQ(screen->hint()->geometry().top(), 24);
    EXPECT_NEAR(screen->hint()->geometry().center().x(), kWindow.width() / 2.0, 1);
    EXPECT_EQ(screen->cursor().shape(), Qt::CrossCursor);

    // A click without movement shows nothing.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(screen->shownRect(), std::nullopt);
    EXPECT_TRUE(screen->hint()->isVisible());

    // Bottom-right to top-left; the hint goes while a rectangle is shown.
    QTest::mousePress(window(), Qt::LeftButton, {}, QPoint(212, 140));
    QTest::mouseMove(window(), QPoint(150, 120));
    EXPECT_EQ(screen->shownRect(), QRectF(150, 120, 62, 20));
    EXPECT_FALSE(screen->hint()->isVisible());
    EXPECT_EQ(screen->phase(), Phase::selecting);
    QTest::mouseMove(window(), QPoint(100, 100));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(screen->phase(), Phase::annotating);
    EXPECT_EQ(screen->selection(), QRectF(100, 100, 112, 40));

    for (ResizeHandlePosition h : SelectionHandles::kAll) {
        QWidget *handle = screen->handles().handle(h);
        ASSERT_TRUE(handle->isVisible());
        const QPointF point = SelectionHandles::handlePoint(h, *screen->selection());
        EXPECT_EQ(handle->geometry(), QRect(point.toPoint() - QPoint(5, 5), QSize(11, 11)));
        EXPECT_EQ(handle->cursor().shape(), SelectionHandles::cursorShape(h));
    }
    EXPECT_EQ(screen->handles().handle(ResizeHandlePosition::topLeft)->cursor().shape(),
              Qt::SizeFDiagCursor);
    EXPECT_EQ(screen->handles().handle(ResizeHandlePosition::bottomLeft)->cursor().shape(),
              Qt::SizeBDiagCursor);
    EXPECT_EQ(screen->handles().handle(ResizeHandlePosition::top)->cursor().shape(),
              Qt::SizeVerCursor);
    EXPECT_EQ(screen->handles().handle(ResizeHandlePosition::right)->cursor().shape(),
              Qt::SizeHorCursor);
    EXPECT_FALSE(screen->recordSetupBarInputs().has_value());
}

TEST_F(CaptureScreenTest, TwelvePixelsAreEnoughAndLessIsDropped)
{
    open();
    send(QEvent::MouseButtonPress, { 40, 40 });
    send(QEvent::MouseMove, { 45, 60 });
    send(QEvent::MouseMove, { 51.9, 80 });
    send(QEvent::MouseButtonRelease, { 51.9, 80 });
    EXPECT_EQ(screen->phase(), Phase::selecting);
    EXPECT_EQ(screen->shownRect(), std::nullopt);
    EXPECT_TRUE(screen->hint()->isVisible());

    send(QEvent::MouseButtonPress, { 40, 40 });
    send(QEvent::MouseMove, { 52, 80 });
    send(QEvent::MouseButtonRelease, { 52, 80 });
    EXPECT_EQ(screen->selection(), QRectF(40, 40, 12, 40));

    // A drag that leaves the window (another monitor) stops at its edge.
    open();
    send(QEvent::MouseButtonPress, { 400, 250 });
    send(QEvent::MouseMove, { 600, 400 });
    send(QEvent::MouseButtonRelease, { 600, 400 });
    EXPECT_EQ(screen->selection(), QRectF(400, 250, 80, 50));
}

TEST_F(CaptureScreenTest, HandlesResizeAboveTheRegionAndKeep24Pixels)
{
    open();
    select(QRect(100, 50, 120, 100));

    // The left handle dragged past the right edge: 24 wide, the right edge stays.
    drag(QPoint(100, 100), QPoint(300, 100));
    EXPECT_EQ(screen->selection(), QRectF(196, 50, 24, 100));

    // Within 5.5 px of a handle's point and inside the region: the handle wins over moving.
    drag(QPoint(215, 145), QPoint(235, 165));
    EXPECT_EQ(screen->selection(), QRectF(196, 50, 44, 120));
    // The handles follow the region.
    EXPECT_EQ(screen->handles().handle(ResizeHandlePosition::bottomRight)->geometry().center(),
              QPoint(240, 170));

    // The top handle: up grows, down stops at 24.
    drag(QPoint(218, 50), QPoint(218, 20));
    EXPECT_EQ(screen->selection(), QRectF(196, 20, 44, 150));
    drag(QPoint(218, 20), QPoint(218, 190));
    EXPECT_EQ(screen->selection(), QRectF(196, 146, 44, 24));
}

TEST_F(CaptureScreenTest, AHandleStaysWithThePointerAfterTheMinimumOrTheWindowEdgeStoppedIt)
{
    struct Case
    {
        const char *what;
        QPoint press;
        std::vector<QPoint> moves; // the last is where the button is released
        QRectF expected;
    };
    const Case cases[] = {
        { "left past the right edge and back",
          { 100, 100 },
          { { 200, 100 }, { 300, 100 }, { 150, 100 }, { 60, 100 } },
          { 60, 50, 160, 100 } },
        // Beyond the window: out to a neighbouring monitor and back.
        { "right out to the right and back",
          { 220, 100 },
          { { 400, 100 }, { 700, 100 }, { 900, 100 }, { 300, 100 } },
          { 100, 50, 200, 100 } },
        { "right out to the left and back",
          { 220, 100 },
          { { 0, 100 }, { -400, 100 }, { 250, 100 } },
          { 100, 50, 150, 100 } },
        { "bottom-right corner above the top and back",
          { 220, 150 },
          { { 220, -80 }, { 200, 120 } },
          { 100, 50, 100, 70 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open();
        select(QRect(100, 50, 120, 100));
        QTest::mousePress(window(), Qt::LeftButton, {}, c.press);
        for (const QPoint &to : c.moves)
            QTest::mouseMove(window(), to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, c.moves.back());
        EXPECT_EQ(screen->selection(), c.expected);
    }
}

TEST_F(CaptureScreenTest, ADragOnTheLastColumnOrRowReachesTheWindowsEdge)
{
    const double W = kWindow.width();
    const double H = kWindow.height();
    struct Case
    {
        const char *what;
        QPoint from, to;
        QRectF expected;
    };
    const Case cases[] = {
        { "corner to corner", { 0, 0 }, { 479, 299 }, { 0, 0, W, H } },
        { "from the far corner", { 479, 299 }, { 100, 100 }, { 100, 100, W - 100, H - 100 } },
        { "last column only", { 100, 100 }, { 479, 200 }, { 100, 100, W - 100, 100 } },
        { "a pixel before", { 0, 0 }, { 478, 298 }, { 0, 0, 478, 298 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // Straight to the editor: a press through the window at 0,0 would land in its middle.
        send(QEvent::MouseButtonPress, c.from);
        send(QEvent::MouseMove, (c.from + c.to) / 2);
        send(QEvent::MouseMove, c.to);
        send(QEvent::MouseButtonRelease, c.to);
        EXPECT_EQ(screen->selection(), c.expected);
    }

    // The bottom-right handle, taken a little outside its point, dragged to the last pixel.
    open();
    select(QRect(100, 50, 120, 100));
    drag(QPoint(222, 152), QPoint(479, 299));
    EXPECT_EQ(screen->selection(), QRectF(100, 50, W - 100, H - 50));
}

TEST_F(CaptureScreenTest, ADragInsideTheRegionMovesItAndOutsideNothingReacts)
{
    open();
    select(QRect(100, 50, 120, 100));
    // A mark drawn first stays where it was drawn.
    AnnotationSession &session = screen->annotationSession();
    session.pickPen(false);
    drag(QPoint(130, 80), QPoint(170, 90));
    ASSERT_EQ(session.annotations().size(), 1u);
    const auto stroke = session.annotations().front();
    session.setTool(std::nullopt);

    QTest::mouseMove(window(), QPoint(150, 100));
    EXPECT_EQ(screen->cursor().shape(), Qt::SizeAllCursor);
    drag(QPoint(150, 100), QPoint(170, 90));
    EXPECT_EQ(screen->selection(), QRectF(120, 40, 120, 100));
    // Into the corner: flush with both edges, the rest absorbed.
    drag(QPoint(150, 100), QPoint(400, 400));
    EXPECT_EQ(screen->selection(), QRectF(360, 200, 120, 100));
    EXPECT_EQ(session.annotations().size(), 1u);
    EXPECT_EQ(session.annotations().front(), stroke);

    // Outside the region: no new selection, no move, the plain pointer.
    QTest::mouseMove(window(), QPoint(50, 50));
    EXPECT_EQ(screen->cursor().shape(), Qt::ArrowCursor);
    drag(QPoint(50, 50), QPoint(150, 80));
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(screen->selection(), QRectF(360, 200, 120, 100));
    EXPECT_EQ(screen->phase(), Phase::annotating);
    EXPECT_EQ(closes, 0);
}

TEST_F(CaptureScreenTest, EscClosesThePanelThenTheCaptureAndUndoRedoWorkInBothPhases)
{
    open();
    AnnotationSession &session = screen->annotationSession();
    // Undo and redo before a region exists: nothing to do, but handled.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(closes, 0);

    select(QRect(40, 40, 200, 120));
    session.pickPen(false);
    drag(QPoint(60, 60), QPoint(120, 100));
    ASSERT_EQ(session.annotations().size(), 1u);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(session.annotations().empty());
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session.annotations().size(), 1u);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(session.annotations().empty());
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(session.annotations().size(), 1u);

    // A held key's repeats do nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(), true);
    QCoreApplication::sendEvent(screen.get(), &repeat);
    EXPECT_EQ(session.annotations().size(), 1u);

    screen->openTextEdit({ 80, 80 });
    session.setPanel(ToolbarPanel::color);
    key(Qt::Key_Escape);
    EXPECT_EQ(screen->textEditPosition(), std::nullopt);
    EXPECT_EQ(session.panel(), ToolbarPanel::color);
    key(Qt::Key_Escape);
    EXPECT_EQ(session.panel(), ToolbarPanel::none);
    EXPECT_EQ(closes, 0);
    QKeyEvent heldEsc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(screen.get(), &heldEsc);
    EXPECT_EQ(closes, 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(CaptureScreenTest, ArrowKeysNudgeAndCtrlArrowsResizeTheRegion)
{
    open();
    key(Qt::Key_Right);
    EXPECT_EQ(screen->shownRect(), std::nullopt);

    select(QRect(100, 50, 120, 100));
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(screen->selection(), QRectF(101, 60, 120, 100));
    key(Qt::Key_Right, Qt::ControlModifier);
    key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen->selection(), QRectF(101, 60, 121, 90));
    // Held down they keep going, as far as the window and the minimum size allow.
    for (int i = 0; i < 30; ++i) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier, QString(), i > 0);
        QCoreApplication::sendEvent(screen.get(), &held);
    }
    EXPECT_EQ(screen->selection(), QRectF(359, 60, 121, 90));
    for (int i = 0; i < 30; ++i)
        key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen->selection(), QRectF(359, 60, 121, 24));

    // While text is typed the arrows are the text field's.
    screen->openTextEdit({ 370, 70 });
    key(Qt::Key_Left);
    EXPECT_EQ(screen->selection(), QRectF(359, 60, 121, 24));
}

TEST_F(CaptureScreenTest, RecordModeOffersFullScreenAndHandsTheAreaToTheSetUpBar)
{
    open(true);
    EXPECT_EQ(screen->hint()->text(),
              QStringLiteral("Drag to select the area to record  ·  Esc to cancel"));
    QAbstractButton *fullScreen = screen->hint()->fullScreenButton();
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_EQ(fullScreen->text(), QStringLiteral("Full screen"));
    ASSERT_TRUE(fullScreen->isVisible());
    EXPECT_EQ(fullScreen->focusPolicy(), Qt::NoFocus);

    QTest::mouseClick(window(), Qt::LeftButton, {},
                      fullScreen->mapTo(screen.get(), fullScreen->rect().center()));
    EXPECT_EQ(screen->phase(), Phase::annotating);
    EXPECT_EQ(screen->selection(), QRectF(QPointF(0, 0), QSizeF(kWindow)));
    EXPECT_FALSE(screen->hint()->isVisible());
    const auto bar = screen->recordSetupBarInputs();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->selection, QRectF(QPointF(0, 0), QSizeF(kWindow)));
    EXPECT_EQ(bar->screenSize, QSizeF(kWindow));

    // No tool can be chosen: a drag in the region moves it.
    key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(screen->selection(), QRectF(QPointF(0, 0), QSizeF(kWindow)));
    key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    drag(QPoint(100, 100), QPoint(60, 60));
    EXPECT_EQ(screen->selection(), QRectF(0, 0, 480, 290));
    drag(QPoint(100, 100), QPoint(100, 150));
    EXPECT_EQ(screen->selection(), QRectF(0, 10, 480, 290));

    // Recording takes the area current when the bar was last given its inputs.
    const auto later = screen->recordSetupBarInputs();
    later->onRecord();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded.front(), QRectF(0, 10, 480, 290));
    later->onCancel();
    EXPECT_EQ(closes, 1);
}

// Inside the shown rectangle the frozen picture appears pixel for pixel at every scale factor;
// outside the glow everything is dimmed.
TEST_F(CaptureScreenTest, TheRegionShowsTheFrozenPixelsExactlyAtEveryScale)
{
    for (const double ratio : { 1.0, 1.25, 1.5, 2.0 }) {
        SCOPED_TRACE(ratio);
        open(false, ratio);
        QImage shown = render(ratio);
        for (int y = 0; y < shown.height(); y += 7) {
            for (int x = 0; x < shown.width(); x += 5)
                ASSERT_NE(shown.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
        }

        send(QEvent::MouseButtonPress, { 60.4, 33.3 });
        send(QEvent::MouseMove, { 250.7, 171.6 });
        send(QEvent::MouseButtonRelease, { 250.7, 171.6 });
        ASSERT_EQ(screen->phase(), Phase::annotating);
        shown = render(ratio);
        const QRectF region = *screen->selection();
        const QRectF inner = region.adjusted(ScrimPainter::kReach, ScrimPainter::kReach,
                                             -ScrimPainter::kReach, -ScrimPainter::kReach);
        const QRect innerDevice(
            QPoint(int(std::ceil(inner.left() * ratio)), int(std::ceil(inner.top() * ratio))),
            QPoint(int(inner.right() * ratio) - 1, int(inner.bottom() * ratio) - 1));
        ASSERT_GT(innerDevice.width(), 100);
        for (int y = innerDevice.top(); y <= innerDevice.bottom(); ++y) {
            for (int x = innerDevice.left(); x <= innerDevice.right(); ++x)
                ASSERT_EQ(shown.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
        }
        // Far from the region: dimmed, and darker than the picture.
        const QPoint far(int(5 * ratio), int(190 * ratio));
        EXPECT_LT(qGray(shown.pixel(far)), qGray(picture.pixel(far)));
    }
}

// Collects the regions the editor repaints on its own.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QRegion take()
    {
        // The window repaints what was marked dirty on its next update request.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return std::exchange(m_painted, QRegion());
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QRegion m_painted;
};

qint64 area(const QRegion &region)
{
    qint64 sum = 0;
    for (const QRect &r : region)
        sum += qint64(r.width()) * r.height();
    return sum;
}

// After every change the editor repaints only part of the window, and that part is enough:
// what it repaints brings the picture to exactly what a repaint of everything shows.
TEST_F(CaptureScreenTest, RepaintsOnlyWhatChangedAndThatIsEnough)
{
    // Tall enough for the toolbar's one column: its glass is repainted whenever it moves.
    const QSize window(480, 560);
    for (const double ratio : { 1.0, 1.5 }) {
        SCOPED_TRACE(ratio);
        open(false, ratio, window);
        PaintRecorder recorder(screen.get());
        select(QRect(60, 40, 150, 100));
        QImage shown = render(ratio);
        recorder.take();
        AnnotationSession &session = screen->annotationSession();
        auto corner = [&] { return screen->selection()->bottomRight().toPoint(); };
        auto centre = [&] { return screen->selection()->center().toPoint(); };
        const std::vector<std::pair<const char *, std::function<void()>>> steps {
            { "move", [&] { drag(centre(), centre() + QPoint(13, 7)); } },
            { "resize", [&] { drag(corner(), corner() + QPoint(41, 31)); } },
            { "nudge", [&] { key(Qt::Key_Left, Qt::ShiftModifier); } },
            { "grow", [&] { key(Qt::Key_Down, Qt::ControlModifier); } },
            { "draw",
              [&] {
                  session.pickShape(ShapeKind::rectangle, ShapeFill::solid);
                  drag(centre() - QPoint(30, 20), centre() + QPoint(60, 40));
                  session.setTool(std::nullopt);
              } },
            { "move over the mark", [&] { drag(centre(), centre() + QPoint(-35, -20)); } },
            { "undo", [&] { key(Qt::Key_Z, Qt::ControlModifier); } },
            { "into the corner", [&] { drag(centre(), QPoint(20, 10)); } },
        };
        for (const auto &[what, step] : steps) {
            SCOPED_TRACE(what);
            step();
            const QRegion painted = recorder.take();
            ASSERT_FALSE(painted.isEmpty());
            EXPECT_LT(area(painted), window.width() * window.height() / 2);
            shown = render(ratio, shown, painted);
            EXPECT_EQ(firstDifference(shown, render(ratio)), std::nullopt);
            recorder.take(); // the renders' own paints
        }
        ASSERT_EQ(session.annotations().size(), 0u);
        ASSERT_EQ(session.redoStack().size(), 1u);
    }
}

} // namespace

// Gaining or losing the keyboard focus changes nothing on screen, so it repaints nothing: the
// cover gets the focus right after its first frame, and a second full paint of a monitor-sized
// window is what the user would wait for.
TEST_F(CaptureScreenTest, FocusChangesRepaintNothing)
{
    open();
    select(QRect(60, 40, 150, 100));
    PaintRecorder recorder(screen.get());
    recorder.take();
    for (const QEvent::Type type : { QEvent::FocusIn, QEvent::FocusOut }) {
        QFocusEvent focus(type, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(screen.get(), &focus);
        EXPECT_TRUE(recorder.take().isEmpty()) << type;
    }
}

TEST_F(CaptureScreenTest, OnShortScreensTheWholeToolbarStaysOnScreenAndCloseWorks)
{
    // 1366 x 768 at 150 %, 1280 x 720 at 150 %, 1280 x 1024 at 200 %, 1280 x 720 at 200 %.
    for (const QSize size :
         { QSize(910, 512), QSize(853, 480), QSize(640, 512), QSize(640, 360) }) {
        SCOPED_TRACE(::testing::Message() << size.width() << " x " << size.height());
        closes = 0;
        open(false, 1.0, size);
        select(QRect(40, 200, 200, 100));
        AnnotationToolbar *toolbar = screen->toolbar();
        ASSERT_NE(toolbar, nullptr);
        const QRect inside = screen->rect().adjusted(8, 8, -8, -8);
        EXPECT_TRUE(inside.contains(toolbar->barRect()));
        for (const ToolbarRow &row : toolbarRows(false)) {
            if (!row.entry)
                continue;
            BarButton *button = toolbar->button(*row.entry);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisibleTo(screen.get()));
            const QRect at(button->mapTo(screen.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(inside.contains(at)) << "entry " << int(*row.entry);
        }
        const BarButton *close = toolbar->button(ToolbarEntry::close);
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          close->mapTo(screen.get(), close->rect().center()));
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(CaptureScreenTest, ARearrangedMonitorEndsTheCaptureInsteadOfStretchingThePicture)
{
    open();
    select(QRect(100, 50, 120, 100));
    QScreen *monitor = window()->screen();
    ASSERT_NE(monitor, nullptr);
    const QRect geometry = monitor->geometry();
    const QRect available = monitor->availableGeometry();
    const auto rearrange = [&](QSize size) {
        QWindowSystemInterface::handleScreenGeometryChange(monitor, QRect(geometry.topLeft(), size),
                                                           QRect(available.topLeft(), size));
        QWindowSystemInterface::flushWindowSystemEvents();
    };

    rearrange(QSize(1280, 720));
    // The picture is no longer shown (it would be stretched to the new size)...
    const QImage shown = render(1.0);
    EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(150, 100), qRgb(0, 0, 0));
    // ...and the capture ends once the change has been told to everyone.
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);
    rearrange(geometry.size());
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1) << "ended once";
    ASSERT_EQ(monitor->geometry(), geometry);
}

TEST_F(CaptureScreenTest, TheToolbarsGlassBlursTheDimmedPictureBeneathIt)
{
    // Black left of the bar's middle, white right of it: glass shows a soft ramp across the bar,
    // where a plain translucent fill would show the hard step.
    open(false, 1.0, QSize(800, 600));
    select(QRect(100, 50, 300, 200));
    const QRect bar = screen->toolbar()->barRect();
    ASSERT_FALSE(bar.isEmpty());
    QImage halves(QSize(800, 600), QImage::Format_RGB32);
    halves.fill(Qt::black);
    for (int y = 0; y < halves.height(); ++y)
        for (int x = bar.center().x(); x < halves.width(); ++x)
            halves.setPixel(x, y, qRgb(255, 255, 255));
    screen->update({ halves, RecordingSettings() });
    ASSERT_EQ(screen->toolbar()->barRect(), bar);

    // A row in the clear band above the first divider's line.
    const std::optional<double> undoTop = toolbarRowTop(ToolbarEntry::undo, false);
    const int y = bar.top() + int(*undoTop) - 10;
    const QImage shown = render(1.0);
    int steepest = 0;
    for (int x = bar.left() + 8; x < bar.right() - 8; ++x)
        steepest =
            std::max(steepest, std::abs(qGray(shown.pixel(x + 1, y)) - qGray(shown.pixel(x, y))));
    const int rise = qGray(shown.pixel(bar.right() - 8, y)) - qGray(shown.pixel(bar.left() + 8, y));
    EXPECT_LE(steepest, 4);
    EXPECT_GE(rise, 8);
}
