// pictarra-record as a user runs it: its output, its failures, and a recording killed halfway.

#include "recorder_media_probe.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

using namespace pictarra::e2e;
namespace probe = pictarra::media_probe;

namespace {

QString recorderPath()
{
    return qEnvironmentVariable("PICTARRA_RECORD_BIN");
}

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome run(const QStringList &arguments)
{
    QProcess process;
    process.start(recorderPath(), arguments);
    process.waitForFinished(int(kDefaultWait.count()));
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             QString::fromUtf8(process.readAllStandardOutput()),
             QString::fromUtf8(process.readAllStandardError()) };
}

} // namespace

TEST(RecorderProgram, RecordsPrintsTheStartReplyAndExplainsFailures)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("area.mp4");
    const Outcome ok = run({ "--area", "100,100,640,360", "--output-height", "180", "--seconds",
                             "1", "--no-system-audio", file });
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, "recording 320x180 H.264\n");
    // What became of the frames, in one line at the end.
    EXPECT_TRUE(QRegularExpression("^[1-9][0-9]* frames written, [0-9]+ dropped\n$")
                    .match(ok.err)
                    .hasMatch())
        << ok.err.toStdString();
    const auto media = probe::ProbeMedia(file.toStdString());
    ASSERT_TRUE(media.has_value());
    EXPECT_EQ(media->Video()->width, 320);
    EXPECT_EQ(media->Video()->height, 180);
    EXPECT_EQ(media->Audio(), nullptr);

    const Outcome offScreen = run({ "--area", "20000,20000,100,100", folder.filePath("x.mp4") });
    EXPECT_EQ(offScreen.exitCode, 1);
    EXPECT_EQ(offScreen.err, "The area to record (20000,20000)-(20100,20100) is off screen\n");
    EXPECT_TRUE(offScreen.out.isEmpty());

    const Outcome devices = run({ "--list-audio-devices" });
    EXPECT_EQ(devices.exitCode, 0);
    EXPECT_EQ(devices.out,
              "output\tdefault\tsys_out\tSystem-Output\n"
              "output\t-\tmic_in\tMicrophone-Input\n"
              "input\tdefault\tmic\tTest-Microphone\n");

    const Outcome wrong = run({ "--fps", "fast", file });
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains("--fps needs a whole number"));
}

TEST(RecorderProgram, RecordingKilledHalfwayStillPlays)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("killed.mp4");
    ChildProcess recorder(recorderPath(), { "--area", "0,0,640,480", "--seconds", "60", file });
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(recorder.waitForOutput("recording 640x480 H.264", kDefaultWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    ASSERT_EQ(::kill(pid_t(recorder.pid()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !recorder.isRunning(); }));

    // Fragments of at most two seconds: at least the first two seconds survive.
    const auto media = probe::ProbeMedia(file.toStdString());
    ASSERT_TRUE(media.has_value());
    ASSERT_NE(media->Video(), nullptr);
    EXPECT_GE(media->Video()->packets, 45);
    EXPECT_GE(media->Video()->Span(), 1.5);
    EXPECT_EQ(probe::DecodeAllVideoFrames(file.toStdString()), media->Video()->packets);
    const auto sound = probe::DecodeAudio(file.toStdString());
    ASSERT_TRUE(sound.has_value());
    EXPECT_GE(sound->seconds, 1.5);
}

TEST(RecorderProgram, SignalStopsAndFinishesTheFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("stopped.mp4");
    ChildProcess recorder(recorderPath(), { "--area", "0,0,320,240", "--no-system-audio", file });
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(recorder.waitForOutput("recording 320x240 H.264", kDefaultWait));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(::kill(pid_t(recorder.pid()), SIGINT), 0);
    EXPECT_EQ(recorder.waitForExit(kDefaultWait), 0);
    const auto boxes = probe::TopLevelBoxes(file.toStdString());
    EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"),
              std::find(boxes.begin(), boxes.end(), "mdat"));
    EXPECT_GE(probe::DecodeAllVideoFrames(file.toStdString()), 15);
}
