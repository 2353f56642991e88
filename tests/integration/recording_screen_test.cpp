// The recording screen against the recorder's channel: what it asks the recorder and when, what
// it shows, what it reports, and where it takes the mouse.

#include "app/controls/annotation/annotation_session.h"
#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/modal_dialog.h"
#include "app/controls/recording/controls_bar.h"
#include "app/controls/recording/countdown_badge.h"
#include "app/controls/toolbar/annotation_toolbar.h"
#include "app/screens/recording/recording_screen.h"
#include "app/services/recorder_service.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pictarra;
using app::AnnotationTool;
using app::RecordingScreen;
using app::RecordingSettings;
using app::ToolbarPanel;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResult;
using Stage = RecordingScreen::Stage;

namespace {

// The host's end of "pictarra/recorder": notes every call, answers as told. A start can be held
// back and answered later.
struct ScriptedRecorder
{
    // One call as it arrived. The arguments are a copy, so a test can still read them after the
    // call has been answered.
    struct Call
    {
        std::string method;
        EncodableValue arguments;
    };

    // The handler keeps a pointer to this object, so it has to stay at one address for as long as
    // calls can arrive.
    explicit ScriptedRecorder(engine::BinaryMessenger &messenger)
        : channel(messenger, "pictarra/recorder")
    {
        channel.setMethodCallHandler(
            [this](const engine::MethodCall &call, engine::MethodChannel::Reply reply) {
                // Noted before anything is decided, so a start that is held back or made to fail
                // is counted as well.
                calls.push_back({ call.method, call.arguments });
                const auto answer = answers.find(call.method);
                // Holding wins over a scripted answer: with holdStart set, an entry for "start" in
                // answers is not used. The reply is moved out and stays unanswered until the test
                // calls heldStart.
                if (call.method == "start" && holdStart) {
                    heldStart = std::move(reply);
                    return;
                }
                // A scripted answer comes first, then the default success for "start" with its
                // map, then an empty success for other methods. A test therefore scripts only the
                // calls it wants to differ.
                if (answer != answers.end())
                    reply(answer->second);
                else if (call.method == "start")
                    reply(MethodResult::success(startReply()));
                else
                    reply(MethodResult::success());
            });
    }

    // A picture size that differs from the 640 by 360 region the tests open with, so a label
    // showing 1280×720 must have it from this reply.
    static EncodableValue startReply()
    {
        EncodableMap map;
        map[EncodableValue("width")] = EncodableValue(int32_t(1280));
        map[EncodableValue("height")] = EncodableValue(int32_t(720));
        map[EncodableValue("codec")] = EncodableValue("H.264");
        return EncodableValue(map);
    }

    // Copies in order of arrival, so front and back are the first and the latest call. The result
    // does not grow with later calls; ask again to see those.
    std::vector<Call> named(const std::string &method) const
    {
        std::vector<Call> out;
        for (const Call &call : calls)
            if (call.method == method)
                out.push_back(call);
        return out;
    }
    std::vector<std::string> methods() const
    {
        std::vector<std::string> out;
        for (const Call &call : calls)
            out.push_back(call.method);
        return out;
    }

    engine::MethodChannel channel;
    std::vector<Call> calls;
    // Keyed by method name and used for every call of that method until the entry is replaced.
    std::map<std::string, MethodResult> answers;
    bool holdStart = false;
    // Empty until a start has been held back, which is what a test waits for before it goes on.
    engine::MethodChannel::Reply heldStart;
};

// Null when the value is not a map or lacks the key. The pointer leads into the map passed in, so
// that map has to outlive its use; the tests copy a call's arguments into a local first.
const EncodableValue *field(const EncodableValue &map, const char *key)
{
    const auto *m = map.getIf<EncodableMap>();
    if (!m)
        return nullptr;
    const auto it = m->find(EncodableValue(key));
    return it == m->end() ? nullptr : &it->second;
}

// Reads a double or a 32-bit integer alike, since the two are separate types in an encoded value.
// A missing or other value gives -1, which no expected size or position here equals, so the
// comparison fails instead of crashing.
double number(const EncodableValue *value)
{
    if (!value)
        return -1;
    if (const auto *d = value->getIf<double>())
        return *d;
    if (const auto *i = value->getIf<int32_t>())
        return *i;
    return -1;
}

// The rectangles of a "setClickThrough" call, four numbers each.
QList<QRectF> rectsOf(const EncodableValue &arguments)
{
    QList<QRectF> rects;
    const EncodableValue *value = field(arguments, "rects");
    const auto *list = value ? value->getIf<EncodableList>() : nullptr;
    // Stops when fewer than four numbers are left: 8 numbers give two rectangles, and 10 also give
    // two, with the last pair dropped. A missing list gives none.
    for (std::size_t i = 0; list && i + 3 < list->size(); i += 4)
        rects.append(QRectF(number(&(*list)[i]), number(&(*list)[i + 1]),
                            number(&(*list)[i + 2]), number(&(*list)[i + 3])));
    return rects;
}

// A missing key, or a value that is not a bool, reads as false.
bool flag(const EncodableValue &arguments, const char *key)
{
    const EncodableValue *value = field(arguments, key);
    const auto *b = value ? value->getIf<bool>() : nullptr;
    return b && *b;
}

// Joins the scripted recorder and the app's RecorderService on one messenger, so what the screen
// asks of the service arrives in recorder.calls. What the screen reports back collects in finished
// and errors.
class RecordingScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Recordings are pointed at the temporary folder, which is removed together with the fixture.
    RecordingSettings settings(int countdown) const
    {
        return RecordingSettings().copyWith(
            { .countdown = countdown, .folder = std::optional<QString>(folder.path()) });
    }

    // An ASSERT that fails in here ends only this function, not the test that called it. The
    // default countdown of 0 makes the screen start recording without further input.
    void open(int countdown = 0, std::optional<QRectF> region = QRectF(100, 80, 640, 360),
              QSize window = QSize(1280, 800), bool sendOverlay = false)
    {
        // On a second call the new screen is built while the old one still exists, and the
        // assignment then destroys the old one. A test that needs the first gone earlier resets it
        // itself.
        screen = std::make_unique<RecordingScreen>(
            RecordingScreen::Inputs { region, settings(countdown), &service, sendOverlay },
            RecordingScreen::Actions {
                .onFinished = [this](const QString &path) { finished.append(path); },
                .onError = [this](const QString &message) { errors.append(message); },
            });
        screen->resize(window);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    }

    void openRecording(QRectF region = QRectF(100, 80, 640, 360), QSize window = QSize(1280, 800),
                       bool sendOverlay = false)
    {
        open(0, region, window, sendOverlay);
        // The start is answered asynchronously, so the stage is polled for up to three seconds.
        // The settle after it lets what follows from the change of stage, such as the first
        // click-through call, happen before the test looks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->stage() == Stage::recording; }, 3000));
        settle();
    }

    // Runs the event loop for the given time, so that queued replies, timers and repaints are
    // handled before the next check.
    static void settle(int ms = 30)
    {
        QTest::qWait(ms);
        QApplication::processEvents();
    }

    void escape()
    {
        QTest::keyClick(screen.get(), Qt::Key_Escape);
        settle();
    }

    // Draws a drag across the recorded region with the current tool, in window coordinates.
    void drag(QPointF from, QPointF to)
    {
        // The layer exists only while a tool is chosen, so a test sets the tool and settles before
        // it drags.
        QWidget *layer = screen->drawingLayer();
        ASSERT_NE(layer, nullptr);
        // The layer begins at the region's corner: with the region at (100, 80), window point
        // (200, 200) becomes (100, 120) here.
        const QPoint a = layer->mapFrom(screen.get(), from.toPoint());
        const QPoint b = layer->mapFrom(screen.get(), to.toPoint());
        // Eight even moves between press and release, the last one at the end point. A drag 200
        // pixels wide moves 25 pixels at a time.
        QTest::mousePress(layer, Qt::LeftButton, {}, a);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(layer, a + (b - a) * i / 8);
        QTest::mouseRelease(layer, Qt::LeftButton, {}, b);
        settle();
    }

    QTemporaryDir folder;
    engine::BinaryMessenger messenger;
    ScriptedRecorder recorder { messenger };
    app::RecorderService service { messenger };
    // Declared after the messenger, the recorder and the service, so it is destroyed before them
    // and its pointer to the service stays good to the end.
    std::unique_ptr<RecordingScreen> screen;
    QStringList finished;
    // One entry for each report. An empty string is how the screen reports a recording the user
    // cancelled, as opposed to one that failed.
    QStringList errors;
};

TEST_F(RecordingScreenTest, CountdownOffStartsAtOncePausesResumesAndSavesOnce)
{
    openRecording();
    ASSERT_EQ(recorder.named("start").size(), 1u);
    const EncodableValue start = recorder.named("start")[0].arguments;
    EXPECT_EQ(QRectF(number(field(start, "left")), number(field(start, "top")),
                     number(field(start, "width")), number(field(start, "height"))),
              QRectF(100, 80, 640, 360));
    const QString path = QString::fromStdString(field(start, "path")->get<std::string>());
    // Only the folder and the start of the name are checked, as the rest of the name is not fixed
    // by this test.
    EXPECT_TRUE(path.startsWith(folder.path() + QStringLiteral("/Pictarra "))) << path.toStdString();
    EXPECT_EQ(screen->recordingPath(), path);

    app::ControlsBar *bar = screen->controlsBar();
    EXPECT_EQ(bar->label()->text(), QStringLiteral("00:00"));
    // Size and codec come from the recorder's reply, not from the region asked for. The frame rate
    // is not in that reply.
    EXPECT_EQ(bar->label()->toolTip(), QStringLiteral("1280×720 · H.264 · 30 fps"));
    EXPECT_EQ(bar->dotColor(), QColor(0xE5, 0x48, 0x4D));
    EXPECT_FALSE(screen->countdownBadge()->isVisible());
    ASSERT_NE(screen->toolbar(), nullptr);
    EXPECT_TRUE(screen->toolbar()->inputs().compact);

    bar->pauseButton()->click();
    settle();
    EXPECT_TRUE(screen->paused());
    EXPECT_EQ(bar->pauseButton()->toolTip(), QStringLiteral("Resume"));
    EXPECT_EQ(bar->pauseButton()->iconName(), QStringLiteral("play_arrow"));
    EXPECT_EQ(bar->dotColor(), QColor(0xFF, 0xB4, 0x54));
    // The stopwatch stands still while paused.
    const QString pausedAt = screen->time();
    // Longer than a second, so a stopwatch that was still running would show another time.
    settle(1100);
    EXPECT_EQ(screen->time(), pausedAt);

    bar->pauseButton()->click();
    settle();
    EXPECT_FALSE(screen->paused());
    EXPECT_EQ(bar->pauseButton()->toolTip(), QStringLiteral("Pause"));

    // Two clicks with no event handling between them: the second finds the first stop already
    // under way. Even so the recorder must get one "stop" and the path must be reported once.
    static_cast<QAbstractButton *>(bar->stopButton())->click();
    static_cast<QAbstractButton *>(bar->stopButton())->click();
    settle();
    EXPECT_EQ(recorder.named("pause").size(), 1u);
    EXPECT_EQ(recorder.named("resume").size(), 1u);
    EXPECT_EQ(recorder.named("stop").size(), 1u);
    EXPECT_EQ(finished, QStringList { path });
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(screen->stage(), Stage::stopping);
}

TEST_F(RecordingScreenTest, FailedStartsAndStopsReportTheRecordersMessageOrTheFallback)
{
    // One failing call. Without a message from the recorder, the screen has to show its own
    // fallback text, a different one for start and for stop.
    struct Case
    {
        const char *method;
        std::optional<std::string> message;
        QString expected;
    };
    const Case cases[] = {
        { "start", "The area to record is too small", QStringLiteral("The area to record is too small") },
        { "start", std::nullopt, QStringLiteral("The recording could not start.") },
        { "stop", "No video frames were captured", QStringLiteral("No video frames were captured") },
        { "stop", std::nullopt, QStringLiteral("The recording could not be saved.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.message.value_or("(none)"));
        // The cases share one fixture, so the notes of the case before are cleared. Otherwise the
        // wait for a non-empty errors list would end at once on the old entry.
        recorder.calls.clear();
        errors.clear();
        finished.clear();
        // The whole map is replaced, so the failure of an earlier case does not stay in force: in
        // the "stop" cases, "start" succeeds again.
        recorder.answers = { { c.method, MethodResult::error(std::string(c.method) + "_failed",
                                                             c.message) } };
        open();
        if (std::string(c.method) == "start") {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 3000));
            // A failed start leaves the stage where it was before recording, and with no recording
            // there is nothing to pause.
            EXPECT_EQ(screen->stage(), Stage::countdown);
            EXPECT_FALSE(screen->controlsBar()->pauseButton()->isEnabled());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen->stage() == Stage::recording; }, 3000));
            static_cast<QAbstractButton *>(screen->controlsBar()->stopButton())->click();
            // The recording has to be running before stop is clicked, or the click would cancel
            // the start instead of saving.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 3000));
        }
        EXPECT_EQ(errors, QStringList { c.expected });
        EXPECT_TRUE(finished.isEmpty());
    }
}

TEST_F(RecordingScreenTest, StopDuringTheCountdownCancelsQuietlyWithoutStarting)
{
    open(3);
    settle();
    EXPECT_TRUE(screen->countdownBadge()->isVisible());
    EXPECT_EQ(screen->countdownBadge()->count(), 3);
    EXPECT_EQ(screen->controlsBar()->label()->text(), QStringLiteral("Starting…"));
    EXPECT_FALSE(screen->controlsBar()->pauseButton()->isEnabled());
    // Pause before the recorder has started does nothing.
    QCoro::waitFor(screen->togglePause());
    // The call is waited for to its end, so a late change could not slip past this check. That no
    // "pause" reached the recorder is checked at the end.
    EXPECT_FALSE(screen->paused());

    static_cast<QAbstractButton *>(screen->controlsBar()->stopButton())->click();
    // Events go on being handled for a while after the stop, so a countdown that went on would get
    // its chance to act before the checks.
    settle(1200);
    // Exactly one report with an empty message. An empty list would mean that the screen never
    // said it was done.
    EXPECT_EQ(errors, QStringList { QString() });
    EXPECT_TRUE(recorder.named("start").empty());
    EXPECT_TRUE(recorder.named("pause").empty());
}

TEST_F(RecordingScreenTest, StopWhileTheRecorderIsStartingStopsThatRecordingAndRemovesItsFile)
{
    // Keeps the screen between asking for the recording and hearing that it runs, the moment this
    // test is about.
    recorder.holdStart = true;
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(recorder.heldStart); }, 3000));
    static_cast<QAbstractButton *>(screen->controlsBar()->stopButton())->click();
    settle();
    // The cancel is reported at once, while the recorder's answer is still outstanding.
    EXPECT_EQ(errors, QStringList { QString() });

    // The temporary list of calls lives to the end of this statement, long enough for the text to
    // be copied out of it.
    const QString path = QString::fromStdString(
        field(recorder.named("start")[0].arguments, "path")->get<std::string>());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // what the recorder began to write
    file.close();
    // The late success means that a recording is now running which nobody wants. The screen must
    // still send "stop" and delete the file, though it reported the cancel long ago, and finished
    // must stay empty.
    recorder.heldStart(MethodResult::success(ScriptedRecorder::startReply()));
    settle();
    EXPECT_EQ(recorder.methods().back(), "stop");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(screen->stage(), Stage::stopping);
}

TEST_F(RecordingScreenTest, MouseInputIsTakenOnlyByTheControlsUnlessAToolIsChosen)
{
    openRecording();
    // Asks the recorder anew each time, so each use sees the calls made up to then.
    const auto clickThrough = [&] { return recorder.named("setClickThrough"); };
    ASSERT_FALSE(clickThrough().empty());
    auto last = clickThrough().back().arguments;
    EXPECT_TRUE(flag(last, "enabled"));
    EXPECT_FALSE(flag(last, "captureAll"));
    const QRectF bar = screen->toolbar()->barRect();
    const QRectF controls = screen->controlsBar()->geometry();
    // The order is fixed: the toolbar's bar first, the controls last. An open panel comes between
    // them, which is why it is looked for at index 1 further down.
    EXPECT_EQ(rectsOf(last), (QList<QRectF> { bar, controls }));
    // Beside the region, and below it.
    EXPECT_GE(bar.left(), 740);
    // Centred under the region and 12 pixels below it: 100 + 640 / 2 - 236 / 2 = 302, and 80 + 360
    // + 12 = 452.
    EXPECT_EQ(controls, QRectF(302, 452, 236, 48));

    // Nothing changed: nothing sent again, however often the screen is rebuilt.
    const std::size_t sent = clickThrough().size();
    // Over a second, so the time label has to change at least once while nothing about the mouse
    // areas does.
    settle(1100);
    EXPECT_EQ(clickThrough().size(), sent);

    screen->session().setTool(AnnotationTool::pen);
    screen->session().setPanel(ToolbarPanel::draw);
    settle();
    last = clickThrough().back().arguments;
    EXPECT_TRUE(flag(last, "captureAll"));
    // The panel has its own rectangle besides the bar and the controls, even though captureAll is
    // already set.
    ASSERT_EQ(rectsOf(last).size(), 3);
    EXPECT_EQ(rectsOf(last)[1], QRectF(screen->toolbar()->panelRect()));
    ASSERT_NE(screen->drawingLayer(), nullptr);
    // Just the region, so a drawing cannot be started on the desktop around it.
    EXPECT_EQ(screen->drawingLayer()->geometry(), QRect(100, 80, 640, 360));
    EXPECT_EQ(screen->drawingLayer()->cursor().shape(), Qt::CrossCursor);

    // Escape closes the panel first, then lets the pointer through again.
    escape();
    EXPECT_EQ(screen->session().panel(), ToolbarPanel::none);
    EXPECT_EQ(screen->session().tool(), AnnotationTool::pen);
    escape();
    EXPECT_FALSE(screen->session().tool().has_value());
    // With no tool chosen the layer is gone altogether, and the two rectangles from the start are
    // left.
    EXPECT_EQ(screen->drawingLayer(), nullptr);
    last = clickThrough().back().arguments;
    EXPECT_FALSE(flag(last, "captureAll"));
    EXPECT_EQ(rectsOf(last).size(), 2);

    // Once stopping, nothing more is sent.
    static_cast<QAbstractButton *>(screen->controlsBar()->stopButton())->click();
    settle();
    // Counted after the click has been handled, so a call made on the way into the stopping stage
    // would not be mistaken for one caused by the tool.
    const std::size_t atStop = clickThrough().size();
    screen->session().setTool(AnnotationTool::pen);
    settle();
    EXPECT_EQ(clickThrough().size(), atStop);
}

TEST_F(RecordingScreenTest, DrawingLandsWhereItWasDrawnInsideTheRegionOnly)
{
    openRecording();
    screen->session().setTool(AnnotationTool::pen);
    settle();
    drag(QPointF(200, 200), QPointF(400, 200));
    ASSERT_EQ(screen->session().annotations().size(), 1u);

    // As the see-through window shows it: no window background.
    QImage shot(screen->size(), QImage::Format_ARGB32_Premultiplied);
    // Pixels that no child paints keep this fill, which is what lets the checks below read an
    // alpha of 0 as "nothing painted here".
    shot.fill(Qt::transparent);
    screen->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // Halfway along the stroke, which runs from x 200 to 400 at y 200. The limits leave room for
    // smoothed edges instead of asking for one exact red.
    const QColor red = shot.pixelColor(300, 200);
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 80);
    EXPECT_EQ(qAlpha(shot.pixel(300, 240)), 0) << "nothing painted away from the stroke";
    EXPECT_EQ(qAlpha(shot.pixel(50, 50)), 0) << "the desktop outside the region stays clear";

    // A click with the text tool asks for the text; blank adds nothing, a word adds a text.
    screen->session().setTool(AnnotationTool::text);
    settle();
    EXPECT_EQ(screen->drawingLayer()->cursor().shape(), Qt::IBeamCursor);
    // Blank comes first, so a text added by mistake would show in the count afterwards. The second
    // entry also checks that the spaces around the word are dropped.
    for (const QString &typed : { QStringLiteral("   "), QStringLiteral("  Hello ") }) {
        QTest::mouseClick(screen->drawingLayer(), Qt::LeftButton, {}, QPoint(50, 50));
        settle();
        // The dialog may be a modal window of its own or a child of the screen, so both places are
        // searched.
        auto *dialog = QApplication::activeModalWidget()
            ? qobject_cast<app::ModalDialog *>(QApplication::activeModalWidget())
            : screen->findChild<app::ModalDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Add text"));
        auto *field = dialog->findChild<QLineEdit *>();
        ASSERT_NE(field, nullptr);
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    // The stroke and one text: the blank entry has added nothing.
    ASSERT_EQ(screen->session().annotations().size(), 2u);
    // Each list entry points to a variant of mark kinds, so this is null if the second mark is not
    // a text.
    const auto *text = std::get_if<app::TextAnnotation>(screen->session().annotations()[1].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, QStringLiteral("Hello"));
}

// The rectangles a widget paints itself.
struct PaintedRects : QObject
{
    // Returns false so that the widget still gets the event and paints as usual; the filter only
    // takes notes.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
    QList<QRect> rects;
};

TEST_F(RecordingScreenTest, DrawingAStrokeRepaintsOnlyAroundIt)
{
    openRecording();
    screen->session().setTool(AnnotationTool::pen);
    settle();
    // A first mark across the region, far from the next.
    drag(QPointF(150, 120), QPointF(700, 200));
    // Lets the whole-screen paint of the first mark finish before the filter is installed, or it
    // would be counted against the second stroke.
    settle(100);

    PaintedRects painted;
    // Sees the paint events of the screen itself, not those of its child widgets.
    screen->installEventFilter(&painted);
    QWidget *layer = screen->drawingLayer();
    ASSERT_NE(layer, nullptr);
    const QPoint from(200, 380);
    QTest::mousePress(layer, Qt::LeftButton, {}, layer->mapFrom(screen.get(), from));
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(layer, layer->mapFrom(screen.get(), from + QPoint(8 * i, 2 * i)));
        // Gives each move time to be painted by itself. Moves sent in one go could be merged into
        // a single paint.
        settle(5);
    }
    QTest::mouseRelease(layer, Qt::LeftButton, {}, layer->mapFrom(screen.get(), from + QPoint(80, 20)));
    // Taken off before events are handled again, so the full repaint after the release is not
    // recorded.
    screen->removeEventFilter(&painted);

    // Each move repainted the new stroke's surroundings (the time label may tick meanwhile),
    // not the screen; its release paints the whole screen once, as every committed mark does.
    const QRect around = QRect(from, from + QPoint(80, 20)).adjusted(-30, -30, 30, 30);
    const QRect controls = screen->controlsBar()->geometry();
    int nearStroke = 0;
    for (const QRect &rect : painted.rects) {
        if (around.contains(rect))
            ++nearStroke;
        else
            EXPECT_TRUE(controls.contains(rect)) << rect.x() << "," << rect.y() << " "
                                                 << rect.width() << "x" << rect.height();
    }
    // Fewer than the ten moves, as neighbouring repaints may still be joined.
    EXPECT_GE(nearStroke, 5);
    ASSERT_EQ(screen->session().annotations().size(), 2u);
}

TEST_F(RecordingScreenTest, OverlayIsSentOnlyWhenAskedCoalescedCappedAndClearedOnUndo)
{
    // By default the drawing reaches the video through the screen alone.
    openRecording();
    screen->session().setTool(AnnotationTool::pen);
    settle();
    drag(QPointF(200, 200), QPointF(400, 260));
    settle(200);
    EXPECT_TRUE(recorder.named("setOverlay").empty());
    // The first screen goes before the calls are cleared, so nothing it sends while closing is
    // counted in the second part.
    screen.reset();

    // Asked for: a region wider than 2560 pixels gives an overlay exactly 2560 wide.
    recorder.calls.clear();
    // The scale is 2560 / 5000 = 0.512, which makes the height of 1000 come out as 512.
    openRecording(QRectF(10, 10, 5000, 1000), QSize(5200, 1200), true);
    screen->session().setTool(AnnotationTool::pen);
    settle();
    drag(QPointF(200, 200), QPointF(4000, 600));
    settle(300);
    const auto overlays = recorder.named("setOverlay");
    // Checked before back() is used below, which needs at least one call.
    ASSERT_FALSE(overlays.empty());
    // One drag of many moves gives few pushes.
    EXPECT_LE(overlays.size(), 3u);
    // A copy that stays in scope to the end, since the pointer to the bytes leads into it.
    const EncodableValue image = overlays.back().arguments;
    EXPECT_EQ(number(field(image, "width")), 2560);
    EXPECT_EQ(number(field(image, "height")), 512);
    const auto *bytes = field(image, "rgba")->getIf<std::vector<uint8_t>>();
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->size(), std::size_t(2560) * 512 * 4);
    // Transparent away from the stroke, red and opaque on it (RGBA, premultiplied).
    EXPECT_EQ((*bytes)[3], 0);
    int redPixels = 0;
    // Four bytes to a pixel, with alpha last. Only fully opaque pixels count, which leaves out the
    // stroke's smoothed edges.
    for (std::size_t i = 0; i < bytes->size(); i += 4)
        if ((*bytes)[i + 3] == 255 && (*bytes)[i] > 200 && (*bytes)[i + 1] < 80)
            ++redPixels;
    EXPECT_GT(redPixels, 500);

    // Takes away the only mark. The recorder keeps showing the last overlay it was given unless
    // told otherwise, so an empty one has to be sent.
    screen->session().undo();
    settle(200);
    const EncodableValue cleared = recorder.named("setOverlay").back().arguments;
    EXPECT_TRUE(field(cleared, "rgba")->isNull());
    // A real 0 in the message: number() would give -1 if the size were left out.
    EXPECT_EQ(number(field(cleared, "width")), 0);
    EXPECT_EQ(number(field(cleared, "height")), 0);
}

} // namespace
