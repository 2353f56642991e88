/*
 * Drives a recorder handler from the test's own process through a method channel: the calls and
 * the handler's answers both need the Qt event loop, so the helpers here run it while they wait.
 * Pictures to record come from elsewhere, either a plain window on a separate X connection or a
 * child process that draws a moving scene. A recording goes from start arguments through a timed
 * wait to a stop, and its file lands in the test's temporary folder.
 */
#include "tests/e2e/recorder_fixture.h"

#include "tests/e2e/support/wait.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

namespace pictarra::e2e {

using engine::EncodableMap;
using engine::EncodableValue;

void runEventsFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    // Cannot fire before exec() runs, since the timer itself needs the loop; even a zero duration
    // therefore ends the wait.
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

SolidWindow::SolidWindow(QRect area, uint32_t rgb)
    : connection(xcb_connect(nullptr, nullptr))
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // X reads these values in ascending order of the mask bits: the background pixel first, then
    // override-redirect, where 1 keeps the window manager from moving or framing the window.
    const uint32_t values[] = { rgb, 1 };
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, window);
    // A round trip: the window is on screen once the server has answered.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

SolidWindow::~SolidWindow()
{
    // The server destroys a client's windows when its connection closes, so the window id need not
    // be kept.
    xcb_disconnect(connection);
}

std::unique_ptr<ChildProcess> startMovingScene(QRect area, int fps)
{
    auto scene = std::make_unique<ChildProcess>(
        helperPath("recorder_moving_scene"),
        QStringList { QString::number(area.x()), QString::number(area.y()),
                      QString::number(area.width()), QString::number(area.height()),
                      QString::number(fps) });
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // one.
    EXPECT_TRUE(scene->start()) << scene->errorString().toStdString();
    EXPECT_TRUE(scene->waitForOutput("shown", kDefaultWait));
    return scene;
}

void RecorderTest::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    // Handler and client meet only through the shared messenger.
    handler = std::make_unique<recorder::RecorderHandler>(messenger, nullptr);
    client = std::make_unique<engine::MethodChannel>(messenger, "pictarra/recorder");
}

engine::MethodResult RecorderTest::invoke(const std::string &method, EncodableValue arguments)
{
    return QCoro::waitFor(client->invokeMethod(method, std::move(arguments)));
}

std::string RecorderTest::path(const std::string &file) const
{
    return folder.filePath(QString::fromStdString(file)).toStdString();
}

EncodableMap RecorderTest::startArguments(QRect area, const std::string &file,
                                          const EncodableMap &extra) const
{
    EncodableMap map {
        { EncodableValue("left"), EncodableValue(double(area.x())) },
        { EncodableValue("top"), EncodableValue(double(area.y())) },
        { EncodableValue("width"), EncodableValue(double(area.width())) },
        { EncodableValue("height"), EncodableValue(double(area.height())) },
        { EncodableValue("path"), EncodableValue(path(file)) },
    };
    for (const auto &[key, value] : extra) {
        // Assignment replaces an existing key where insert would keep it, so even "path" can be
        // overridden.
        map[key] = value;
    }
    return map;
}

void RecorderTest::record(QRect area, const std::string &file, std::chrono::milliseconds duration,
                          const EncodableMap &extra)
{
    const engine::MethodResult started = invoke("start", startArguments(area, file, extra));
    // A failed ASSERT leaves only this helper, skipping the wait and the stop; the calling test
    // goes on.
    ASSERT_TRUE(started.isSuccess()) << started.errorMessage.value_or(started.errorCode);
    runEventsFor(duration);
    const engine::MethodResult stopped = invoke("stop");
    ASSERT_TRUE(stopped.isSuccess()) << stopped.errorMessage.value_or(stopped.errorCode);
}

} // namespace pictarra::e2e
