// The recorder's window handling on the real desktop: the outline of the recorded area, the host
// window's click-through, its coordinates, and the audio devices of the sound server.

#include "app/services/recorder_service.h"
#include "host/recorder/qt_recorder_window.h"
#include "host/recorder/recording_border.h"
#include "tests/e2e/recorder_fixture.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <xcb/shape.h>

using namespace pictarra;
using namespace pictarra::e2e;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// Keys of an EncodableMap are themselves EncodableValue objects, so a plain string has to be
// wrapped before it can name an entry.
EncodableValue key(const char *name)
{
    return EncodableValue(name);
}

// Finds the outline from the X server's side, by window class, so the tests see what is really on
// the screen and not what the recorder believes it shows. An empty result means that no outline is
// visible.
std::vector<QRect> borderStrips(XDisplay &display)
{
    std::vector<QRect> strips;
    for (const xcb_window_t window : display.allWindows()) {
        // A strip that exists but is not mapped does not count, so hiding the windows and
        // destroying them look the same to the callers.
        if (display.wmClassInstance(window) == "PictarraRecordingBorder" &&
            display.isViewable(window)) {
            strips.push_back(display.geometry(window));
        }
    }
    // The server's window order says nothing about position. Sorting by top and then left gives a
    // fixed order for an outline of four: top, left, right, bottom. The tests index the strips by
    // it.
    std::sort(strips.begin(), strips.end(), [](const QRect &a, const QRect &b) {
        return std::pair(a.top(), a.left()) < std::pair(b.top(), b.left());
    });
    return strips;
}

// Whether the window lets every mouse event through: its input region is empty.
bool inputTransparent(XDisplay &display, xcb_window_t window)
{
    xcb_connection_t *c = display.connection();
    // The caller owns an xcb reply and must release it with free, hence the deleter.
    std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT),
                                       nullptr),
        &std::free);
    // A window whose input shape was never set reports its default region, not an empty list. A
    // failed request leaves the reply null and counts as not transparent.
    return reply && reply->rectangles_len == 0;
}

// Compares one pixel in the middle of each strip with the exact colour; for a strip of 809 x 4
// that is pixel (404, 2). The screen is grabbed anew on each call, so this can be polled while a
// repaint is under way.
bool stripsHaveColour(XDisplay &display, const std::vector<QRect> &strips, QRgb colour)
{
    for (const QRect &strip : strips) {
        const QImage image = display.grab(strip);
        if (image.isNull() || image.pixel(image.width() / 2, image.height() / 2) != colour) {
            return false;
        }
    }
    // No strips means false; otherwise a missing outline would pass for one of the right colour.
    return !strips.empty();
}

using RecorderBorder = RecorderTest;

} // namespace

TEST_F(RecorderBorder, OutlinesTheAreaFromOutsideAndTakesNoInput)
{
    XDisplay display;
    const QRect area(300, 200, 801, 601); // odd sizes: the outline follows the area asked for
    ASSERT_TRUE(invoke("start",
                       startArguments(area, "border.mp4",
                                      { { key("systemAudio"), EncodableValue(false) } }))
                    .isSuccess());
    // Read without waiting: the outline has to be up by the time "start" answers.
    const std::vector<QRect> strips = borderStrips(display);
    ASSERT_EQ(strips.size(), 4u);
    // Top and bottom reach over the corners; none overlaps the recorded area.
    EXPECT_EQ(strips[0], QRect(296, 196, 809, 4));
    // The strips are 4 thick and lie just outside the area. The left one starts at 300 - 4 = 296,
    // the right one at 300 + 801 = 1101, and both are only as tall as the area. The top and bottom
    // ones are 4 + 801 + 4 = 809 wide.
    EXPECT_EQ(strips[1], QRect(296, 200, 4, 601));
    EXPECT_EQ(strips[2], QRect(1101, 200, 4, 601));
    EXPECT_EQ(strips[3], QRect(296, 801, 809, 4));
    for (const QRect &strip : strips) {
        EXPECT_FALSE(strip.intersects(area));
    }
    // Goes through every window of the class, viewable or not, so it also covers any that
    // borderStrips leaves out.
    for (const xcb_window_t window : display.allWindows()) {
        if (display.wmClassInstance(window) == "PictarraRecordingBorder") {
            EXPECT_TRUE(inputTransparent(display, window));
        }
    }
    EXPECT_TRUE(waitUntil([&] { return stripsHaveColour(display, strips, qRgb(229, 72, 77)); }));

    EXPECT_TRUE(invoke("pause").isSuccess());
    // Looks at the rectangles measured before the pause, so the new colour must appear in the same
    // places.
    EXPECT_TRUE(waitUntil([&] { return stripsHaveColour(display, strips, qRgb(255, 180, 84)); }));
    EXPECT_TRUE(invoke("resume").isSuccess());
    EXPECT_TRUE(waitUntil([&] { return stripsHaveColour(display, strips, qRgb(229, 72, 77)); }));

    // Long enough for a few frames, so that the stop finishes a file.
    runEventsFor(std::chrono::milliseconds(300));
    const auto stopped = invoke("stop");
    EXPECT_TRUE(stopped.isSuccess()) << stopped.errorMessage.value_or("");
    // Again without waiting: the outline must be gone once "stop" has answered.
    EXPECT_TRUE(borderStrips(display).empty());
}

TEST(RecorderBorderStrips, NeedAnAreaWiderAndTallerThanTwoStrips)
{
    XDisplay display;
    recorder::RecordingBorder border;
    // All calls share one border, so each starts from what the one before left on the screen. A
    // ScreenRect holds left, top, right and bottom, not a size.
    const auto shown = [&](recorder::ScreenRect rect) {
        border.Show(rect, recorder::RecordingBorder::recording, 4);
        return borderStrips(display).size();
    };
    // 108 - 100 = 8 is exactly two strips of 4, which is still too narrow; the 109 below is the
    // first size that gets an outline.
    EXPECT_EQ(shown({ 100, 100, 108, 300 }), 0u);
    EXPECT_EQ(shown({ 100, 100, 300, 108 }), 0u);
    EXPECT_EQ(shown({ 100, 100, 109, 109 }), 4u);
    // A new outline replaces the old one.
    EXPECT_EQ(shown({ 500, 500, 700, 700 }), 4u);
    border.Hide();
    EXPECT_TRUE(borderStrips(display).empty());
    // Recolouring a hidden border shows nothing.
    border.Recolour(recorder::RecordingBorder::paused);
    EXPECT_TRUE(borderStrips(display).empty());
}

TEST(RecorderClickThrough, InputPassesThroughExceptOverTheHitRectangles)
{
    XDisplay display;
    QWidget host;
    host.setWindowTitle("click-through host");
    host.setGeometry(100, 100, 400, 300);
    host.show();
    // The window's place and input shape are read from the server, so it has to be mapped first.
    ASSERT_TRUE(waitUntil([&] { return display.isViewable(xcb_window_t(host.winId())); }));
    const auto window = xcb_window_t(host.winId());

    // Handler and client talk over this messenger within the process. It is declared before them
    // and so destroyed after them.
    engine::BinaryMessenger messenger;
    recorder::RecorderHandler handler(messenger,
                                      std::make_unique<recorder::QtRecorderWindow>(&host));
    engine::MethodChannel client(messenger, "pictarra/recorder");
    const auto setClickThrough = [&](bool enabled, bool captureAll, EncodableList rects) {
        // waitFor keeps the event loop running until the reply is there, which lets the handler
        // answer on this same thread.
        const auto result = QCoro::waitFor(
            client.invokeMethod("setClickThrough",
                                EncodableMap { { key("enabled"), EncodableValue(enabled) },
                                               { key("captureAll"), EncodableValue(captureAll) },
                                               { key("rects"), EncodableValue(rects) } }));
        EXPECT_TRUE(result.isSuccess());
    };

    // Taken from the server, since a window manager may place the window elsewhere than
    // setGeometry asked.
    const QPoint origin = display.geometry(window).topLeft();
    // One hit rectangle, 100 x 50 at (10, 20) of the client area.
    setClickThrough(true, false,
                    { EncodableValue(10.0), EncodableValue(20.0), EncodableValue(100.0),
                      EncodableValue(50.0) });
    // The flat list is x, y, width, height in the client area; the handler keeps screen edges.
    // With an origin of (100, 100), the list 10, 20, 100, 50 becomes 110, 120, 210, 170.
    EXPECT_EQ(handler.HitRects(),
              (std::vector<recorder::ScreenRect> {
                  { origin.x() + 10, origin.y() + 20, origin.x() + 110, origin.y() + 70 } }));

    // The input shape follows the pointer with some delay, so each move is followed by a wait.
    // This point is outside the rectangle, the next one inside.
    display.movePointer(origin + QPoint(300, 200));
    EXPECT_TRUE(waitUntil([&] { return inputTransparent(display, window); }));
    display.movePointer(origin + QPoint(50, 40));
    EXPECT_TRUE(waitUntil([&] { return !inputTransparent(display, window); }));
    // The right edge is outside.
    display.movePointer(origin + QPoint(110, 40));
    // x = 110 is 10 + 100, the first column past the rectangle: left edges belong to it, right
    // edges do not.
    EXPECT_TRUE(waitUntil([&] { return inputTransparent(display, window); }));

    // Drawing: all input, wherever the pointer is.
    setClickThrough(true, true, {});
    EXPECT_FALSE(inputTransparent(display, window));
    // The pointer still rests outside the old rectangle and the new list is empty, so following
    // the pointer would make the window transparent again within this time.
    EXPECT_TRUE(staysTrue([&] { return !inputTransparent(display, window); },
                          std::chrono::milliseconds(200)));

    // Off: the window takes input again and nothing follows the pointer any more.
    setClickThrough(true, false, {});
    // Makes the window transparent first; after captureAll it took input already, and the check
    // after switching off would prove nothing.
    EXPECT_TRUE(waitUntil([&] { return inputTransparent(display, window); }));
    setClickThrough(false, false, {});
    EXPECT_FALSE(inputTransparent(display, window));
    EXPECT_FALSE(handler.IsPolling());
}

TEST(RecorderDevices, SinksFirstThenMicrophonesWithTheirDefaults)
{
    engine::BinaryMessenger messenger;
    // Listing devices needs no host window, hence the null.
    recorder::RecorderHandler handler(messenger, nullptr);
    engine::MethodChannel client(messenger, "pictarra/recorder");
    const auto result = QCoro::waitFor(client.invokeMethod("listAudioDevices"));
    ASSERT_TRUE(result.isSuccess());
    // The sinks' monitors are no microphones and are not listed.
    const EncodableList expected {
        EncodableValue(EncodableMap { { key("id"), EncodableValue("sys_out") },
                                      { key("name"), EncodableValue("System-Output") },
                                      { key("output"), EncodableValue(true) },
                                      { key("default"), EncodableValue(true) } }),
        EncodableValue(EncodableMap { { key("id"), EncodableValue("mic_in") },
                                      { key("name"), EncodableValue("Microphone-Input") },
                                      { key("output"), EncodableValue(true) },
                                      { key("default"), EncodableValue(false) } }),
        EncodableValue(EncodableMap { { key("id"), EncodableValue("mic") },
                                      { key("name"), EncodableValue("Test-Microphone") },
                                      { key("output"), EncodableValue(false) },
                                      { key("default"), EncodableValue(true) } }),
    };
    // Compares the whole list, so order, keys and values must all match. "mic_in" is a sink
    // despite its name, and sinks and microphones have a default each.
    EXPECT_EQ(result.value, EncodableValue(expected));
}

TEST(RecorderDevices, ApplicationStartsAndStopsThroughTheService)
{
    QTemporaryDir folder;
    engine::BinaryMessenger messenger;
    recorder::RecorderHandler handler(messenger, nullptr);
    app::RecorderService service(messenger);

    // The service reorders the handler's list: "mic" is a default and moves ahead of "mic_in".
    const auto devices = QCoro::waitFor(service.listAudioDevices());
    // Defaults first, otherwise in the server's order.
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0].id, "sys_out");
    EXPECT_EQ(devices[1].id, "mic");
    EXPECT_EQ(devices[2].id, "mic_in");

    const app::RecordingSettings settings = app::RecordingSettings().copyWith(
        { .systemAudioDevice = std::optional<QString>(devices[0].id) });
    const QString file = folder.filePath("service.mp4");
    const app::RecordingInfo info =
        QCoro::waitFor(service.start(file, QRectF(10, 10, 640, 360), settings));
    // The answer to start already carries the recorded size and the codec's display name, before
    // anything is stopped or read back.
    EXPECT_EQ(info, (app::RecordingInfo { 640, 360, QStringLiteral("H.264") }));
    runEventsFor(std::chrono::milliseconds(600));
    QCoro::waitFor(service.stop());
    const auto media = media_probe::ProbeMedia(file.toStdString());
    ASSERT_TRUE(media.has_value());
    EXPECT_NE(media->Audio(), nullptr);

    // An error answer reaches the caller with its code and text.
    std::optional<app::PlatformException> failure;
    // The coroutine reaches its captures through the lambda object, which must therefore live
    // until waitFor returns; a named local does. The exception is caught inside and kept for the
    // checks below.
    auto failing = [&]() -> QCoro::Task<> {
        try {
            auto start = service.start(file, QRectF(-900, -900, 100, 100), settings);
            co_await start;
        } catch (const app::PlatformException &e) {
            failure = e;
        }
    };
    QCoro::waitFor(failing());
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), "start_failed");
    EXPECT_EQ(failure->message(), "The area to record (-899,-899)-(-799,-799) is off screen");
}

// Nothing in the test sets a scale, so it holds only where Qt runs with a factor of 1.5.
TEST(ScaledRecorderWindow, LogicalPixelsOfTheHostWindowBecomeScreenPixels)
{
    XDisplay display;
    QWidget host;
    host.setGeometry(100, 100, 400, 300);
    host.show();
    const auto window = xcb_window_t(host.winId());
    ASSERT_TRUE(waitUntil([&] { return display.isViewable(window); }));
    const recorder::QtRecorderWindow recorderWindow(&host);

    const recorder::WindowMetrics metrics = recorderWindow.Metrics();
    EXPECT_DOUBLE_EQ(metrics.scale, 1.5);
    // The client origin in device pixels, as the server places the window.
    const QRect placed = display.geometry(window);
    EXPECT_EQ(QPoint(metrics.originX, metrics.originY), placed.topLeft());
    // 400 logical pixels x 1.5.
    EXPECT_EQ(placed.width(), 600);
    // Edges are rounded to the nearest pixel: 10.4 x 1.5 = 15.6 gives 16, (10.4 + 100) x 1.5 =
    // 165.6 gives 166, and (10.4 + 50) x 1.5 = 90.6 gives 91. Cutting off the fraction would give
    // 15, 165 and 90.
    EXPECT_EQ(recorder::ToScreenRect(metrics, 10.4, 10.4, 100, 50),
              (recorder::ScreenRect { placed.x() + 16, placed.y() + 16, placed.x() + 166,
                                      placed.y() + 91 }));
}
