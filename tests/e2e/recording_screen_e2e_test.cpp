// The recording screen over a live desktop with the real recorder behind it: what the video
// shows of the drawing and of Pictarra, how long it runs, and where clicks go. Runs on a desktop
// without a compositing manager (the window cut down to what it draws) and on one with it.

#include "recorder_media_probe.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/video_pixels.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace pictarra;
using namespace std::chrono_literals;
using e2e::ChildProcess;
using e2e::coverage;
using e2e::nearly;

namespace {

constexpr QRect kArea(200, 150, 640, 360); // what is recorded, screen pixels (scale 1)
constexpr QRgb kGrey = 0xFF808080; // the window under the area
constexpr QRgb kPenRed = 0xFFFF1F1F; // the session's first colour

// A running recording of an area, and where its controls bar's buttons are.
struct StartedRecording
{
    std::unique_ptr<ChildProcess> process;
    QPoint pause;
    QPoint stop;
    QRect controls;
};

// Starts recording `area` the way a user would reach it. (Today: the recording screen in a
// window of its own with the recorder behind it; later the program's overlay.)
StartedRecording startRecording(QRect area, const QString &folder)
{
    StartedRecording started;
    started.process = std::make_unique<ChildProcess>(
        qEnvironmentVariable("PICTARRA_RECORDING_HOST"),
        QStringList { QStringLiteral("--area"),
                      QStringLiteral("%1,%2,%3,%4")
                          .arg(area.x())
                          .arg(area.y())
                          .arg(area.width())
                          .arg(area.height()),
                      QStringLiteral("--folder"), folder });
    if (!started.process->start() || !started.process->waitForOutput("recording ", e2e::kDefaultWait))
        return started;
    const QByteArray out = started.process->output();
    const QList<QByteArray> f =
        out.mid(out.indexOf("recording ")).split('\n').first().split(' ');
    if (f.size() < 9)
        return started;
    started.controls = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
    started.pause = QPoint(f[5].toInt(), f[6].toInt());
    started.stop = QPoint(f[7].toInt(), f[8].toInt());
    return started;
}

void drag(e2e::XDisplay &x, QPoint from, QPoint to)
{
    x.movePointer(from);
    x.buttonDown(1);
    for (int i = 1; i <= 12; ++i) {
        x.movePointer(from + (to - from) * i / 12);
        QThread::msleep(15);
    }
    x.buttonUp(1);
    QThread::msleep(200);
}

void clickAt(e2e::XDisplay &x, QPoint at)
{
    x.movePointer(at);
    QThread::msleep(100); // the click-through follows the pointer every 30 ms
    x.click(1);
    QThread::msleep(300);
}

int pressesIn(ChildProcess &target)
{
    return int(target.output().count("pressed "));
}

TEST(RecordingScreenOnTheDesktop, RecordsTheDrawingOnceAndNothingElseOfPictarraAndLetsClicksThrough)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    e2e::XDisplay x;
    // A grey application window under the area, reporting the clicks that reach it.
    ChildProcess target(e2e::helperPath(QStringLiteral("e2e_click_target")),
                        { QStringLiteral("--place"), QStringLiteral("100,100,900,600") });
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.waitForOutput("shown", e2e::kDefaultWait));

    StartedRecording recording = startRecording(kArea, folder.path());
    ASSERT_FALSE(recording.stop.isNull()) << recording.process->output().toStdString();
    QElapsedTimer wall;
    wall.start();
    ChildProcess &host = *recording.process;
    // The controls bar lies outside the area, below it.
    EXPECT_FALSE(recording.controls.intersects(kArea));

    // A highlighter stroke across the area's upper half (y = 250 on screen, 100 in the video).
    host.write("highlighter\n");
    ASSERT_TRUE(host.waitForOutput("tool chosen", e2e::kDefaultWait));
    QThread::msleep(300); // the window takes the pointer after its next frame
    drag(x, QPoint(300, 250), QPoint(700, 250));
    const double strokeDone = wall.elapsed() / 1000.0;
    // A rectangle in the lower half; a click with the tool chosen draws, never reaching the
    // window below.
    host.write("rectangle\n");
    QThread::msleep(300);
    drag(x, QPoint(300, 380), QPoint(500, 470));
    clickAt(x, QPoint(760, 420));
    EXPECT_EQ(pressesIn(target), 0);
    // Without a tool the same click lands in the window below.
    host.write("none\n");
    ASSERT_TRUE(host.waitForOutput("tool none", e2e::kDefaultWait));
    QThread::msleep(200);
    clickAt(x, QPoint(760, 420));
    EXPECT_TRUE(e2e::waitUntil([&] { return target.output().contains("pressed 660 320"); }, 3s))
        << target.output().toStdString();

    // Pause for 2 s, resume, and stop a second later.
    clickAt(x, recording.pause);
    QThread::msleep(2000);
    clickAt(x, recording.pause);
    QThread::msleep(1000);
    const double wallSeconds = wall.elapsed() / 1000.0;
    clickAt(x, recording.stop);
    ASSERT_TRUE(host.waitForOutput("saved ", 30s)) << host.output().toStdString();
    EXPECT_EQ(host.waitForExit(10s), 0);
    // The pause and stop clicks went to the controls bar, not to the window below.
    EXPECT_EQ(pressesIn(target), 1);

    const QStringList files = QDir(folder.path()).entryList({ QStringLiteral("Pictarra *.mp4") });
    ASSERT_EQ(files.size(), 1);
    const std::string path = QDir(folder.path()).filePath(files.first()).toStdString();
    const auto media = media_probe::ProbeMedia(path);
    ASSERT_TRUE(media && media->Video());
    EXPECT_EQ(media->Video()->width, kArea.width());
    EXPECT_EQ(media->Video()->height, kArea.height());
    // The paused seconds are not in the video.
    EXPECT_NEAR(media->Video()->Span(), wallSeconds - 2.0, 0.8);

    int frames = 0;
    int withStroke = 0;
    int foreign = 0;
    QString firstForeign;
    std::vector<double> strengths;
    const bool read = media_probe::ForEachVideoFrame(path, [&](double time, const QImage &frame) {
        ++frames;
        const QRgb onStroke = frame.pixel(300, 100);
        if (time > strokeDone + 0.5) {
            strengths.push_back(coverage(onStroke, kPenRed, kGrey));
            if (std::abs(strengths.back() - 0.35) < 0.1)
                ++withStroke;
        }
        // Away from the marks the frame is the grey window: no bar, badge or shadow of Pictarra.
        for (int y = 4; y < frame.height() - 4; y += 8)
            for (int xx = 4; xx < frame.width() - 4; xx += 8) {
                const bool nearMarks = (y >= 80 && y <= 120 && xx >= 80 && xx <= 520)
                    || (y >= 220 && y <= 330 && xx >= 90 && xx <= 310)
                    || (y >= 260 && y <= 280 && xx >= 550 && xx <= 570);
                if (!nearMarks && !nearly(frame.pixel(xx, y), kGrey, 12) && !foreign++)
                    firstForeign = QStringLiteral("%1,%2 at %3 s: %4")
                                       .arg(xx)
                                       .arg(y)
                                       .arg(time)
                                       .arg(frame.pixel(xx, y), 8, 16);
            }
        return true;
    });
    ASSERT_TRUE(read);
    ASSERT_FALSE(strengths.empty());
    EXPECT_EQ(withStroke, int(strengths.size()))
        << "the highlighter at 35 % in every frame after it was drawn; last seen at "
        << strengths.back();
    EXPECT_EQ(foreign, 0) << "pixels of something else than the grey window, in " << frames
                          << " frames, first " << firstForeign.toStdString();
    // The rectangle's left edge, fully red.
    const QImage last = media_probe::DecodeVideoFrame(path, frames - 1);
    EXPECT_GT(coverage(last.pixel(100, 275), kPenRed, kGrey), 0.8);
}

} // namespace
