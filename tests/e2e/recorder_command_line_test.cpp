// pictarra-record as a user runs it: its output, its failures, and a recording killed halfway.

#include "recorder_media_probe.h"
#include "tests/e2e/recorder_fixture.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace pictarra::e2e;
namespace probe = pictarra::media_probe;

namespace {

QString recorderPath()
{
    // The program under test comes from the environment, so the tests need PICTARRA_RECORD_BIN to
    // hold its path.
    return qEnvironmentVariable("PICTARRA_RECORD_BIN");
}

struct Outcome
{
    // -1 marks a run that crashed or was killed; a real exit status is 0 to 255, so the two can't
    // be confused.
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome run(const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(recorderPath(), arguments);
    // While it waits, QProcess also drains both pipes into its buffers, so a recorder that prints
    // a lot doesn't block on a full pipe. The output is read afterwards in one go.
    process.waitForFinished(int(kDefaultWait.count()));
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             QString::fromUtf8(process.readAllStandardOutput()),
             QString::fromUtf8(process.readAllStandardError()) };
}

std::string content(const QString &path)
{
    // A file that can't be opened gives an empty string, so comparing with the expected text fails
    // instead of throwing.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every name in the folder, hidden ones too.
QStringList namesIn(const QTemporaryDir &folder)
{
    // Sorted by name, so the result can be compared with a fixed list. The hidden names matter
    // because a leftover working file would show up here. Subfolders are not listed.
    return QDir(folder.path())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QProcessEnvironment environmentWith(const QString &name, const QString &value)
{
    // Starts from the test's own environment and changes one variable, so everything else the
    // recorder needs stays. An empty value leaves the variable set but empty; it does not remove
    // it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(name, value);
    return environment;
}

// An X server of its own (Xvfb), for a test that changes or ends it.
class OwnDisplay
{
public:
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output, so displays running side by side don't collide. The screen text is width,
    // height and colour depth, such as 640x480x16.
    explicit OwnDisplay(const QString &screen)
        : server("Xvfb", { "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp" })
    {
        EXPECT_TRUE(server.start());
        // The newline ends the number. Reading before it arrives could give nothing, or only the
        // first digit of a longer number.
        EXPECT_TRUE(server.waitForOutput("\n", kDefaultWait));
        // An output of "7\n" becomes ":7", the form DISPLAY takes.
        name = ":" + QString::fromUtf8(server.output()).trimmed();
    }
    QString name;
    ChildProcess server;
};

// A small file system of its own, so that the disk fills up; unmounted at the end.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &size)
    {
        // Mounting usually needs privileges. Any result but 0 leaves mounted false, and then the
        // test can skip and the destructor has nothing to unmount.
        mounted =
            QProcess::execute("mount",
                              { "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder.path() }) == 0;
    }
    ~SmallDisk()
    {
        // This runs before the member folder is destroyed, which is the order needed: a directory
        // can't be removed while a file system is mounted on it.
        if (mounted) {
            QProcess::execute("umount", { folder.path() });
        }
    }
    QTemporaryDir folder;
    bool mounted = false;
};

} // namespace

TEST(RecorderProgram, RecordsPrintsTheStartReplyAndExplainsFailures)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("area.mp4");
    // The width follows from the height at the same proportions: 640 x 180 / 360 = 320, hence the
    // 320x180 in the reply and in the file.
    const Outcome ok = run({ "--area", "100,100,640,360", "--output-height", "180", "--seconds",
                             "1", "--no-system-audio", file });
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    // Standard output carries the start reply and nothing else; the frame counts go to the error
    // stream, so a caller can read the two apart.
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
    // No audio track at all, since the computer's sound is switched off and no microphone was
    // asked for.
    EXPECT_EQ(media->Audio(), nullptr);

    // The text gives corners, not sizes: 20000 + 100 = 20100 for both right and bottom.
    const Outcome offScreen = run({ "--area", "20000,20000,100,100", folder.filePath("x.mp4") });
    // Exit code 1 means the recording failed; a wrong command line gives 2, as checked further
    // down.
    EXPECT_EQ(offScreen.exitCode, 1);
    EXPECT_EQ(offScreen.err, "The area to record (20000,20000)-(20100,20100) is off screen\n");
    EXPECT_TRUE(offScreen.out.isEmpty());

    const Outcome devices = run({ "--list-audio-devices" });
    EXPECT_EQ(devices.exitCode, 0);
    // Tab-separated columns, with "default" or "-" in the second. The sound server of the test run
    // must offer exactly these devices, in this order.
    EXPECT_EQ(devices.out,
              "output\tdefault\tsys_out\tSystem-Output\n"
              "output\t-\tmic_in\tMicrophone-Input\n"
              "input\tdefault\tmic\tTest-Microphone\n");

    // The file already exists from the first run, yet the bad number is what gets reported:
    // arguments are checked before the output path.
    const Outcome wrong = run({ "--fps", "fast", file });
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains("--fps needs a whole number"));
    // Values outside the ranges the usage gives are refused with the usage, not clamped.
    for (const QStringList &arguments :
         { QStringList { "--fps", "0" }, QStringList { "--quality", "500" },
           QStringList { "--keyframe-seconds", "0" }, QStringList { "--seconds", "2147484" } }) {
        // Each pair is one value outside its range; 2147484 seconds, for instance, is above the
        // limit of 1000000. The two accepted wordings cover the different kinds of range.
        const Outcome outOfRange = run(arguments + QStringList { folder.filePath("r.mp4") });
        EXPECT_EQ(outOfRange.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(outOfRange.err.contains("must be from") ||
                    outOfRange.err.contains("above 0 and up to 1000000"));
        EXPECT_TRUE(outOfRange.err.contains("Usage: pictarra-record"));
    }
    EXPECT_FALSE(QFile::exists(folder.filePath("r.mp4")));
}

TEST(RecorderProgram, SecondsEndTheVideoWithinOneFrame)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("timed.mp4");
    const Outcome ok =
        run({ "--area", "0,0,320,240", "--seconds", "2", "--no-system-audio", file });
    // Stops here on failure, since the checks below need a finished file.
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    const auto media = probe::ProbeMedia(file.toStdString());
    ASSERT_TRUE(media.has_value());
    // Within one frame at 30 fps.
    EXPECT_NEAR(media->Video()->Span(), 2.0, 1.0 / 30);
}

TEST(RecorderProgram, AnExistingOutputIsLeftAloneUnlessOverwriteIsGiven)
{
    QTemporaryDir folder;
    const QString notes = folder.filePath("notes.txt");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the recorder starts.
    std::ofstream(notes.toStdString()) << "my notes";

    // Both the value and the existing file are grounds for refusal; exit code 2 shows that the
    // value is checked first.
    const Outcome zero = run({ "--seconds", "0", notes });
    EXPECT_EQ(zero.exitCode, 2);
    const Outcome refused = run({ "--area", "0,0,320,240", "--seconds", "1", notes });
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "pictarra-record: " + notes + " already exists; --overwrite replaces it\n");
    // Checked after both refusals: neither may have touched or emptied the file.
    EXPECT_EQ(content(notes), "my notes");

    const Outcome replaced = run(
        { "--area", "0,0,320,240", "--seconds", "1", "--no-system-audio", "--overwrite", notes });
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    // The old text is gone and the file decodes as video, although its name ends in .txt.
    EXPECT_GE(probe::DecodeAllVideoFrames(notes.toStdString()), 10);
    EXPECT_EQ(namesIn(folder), QStringList { "notes.txt" });
}

TEST(RecorderProgram, TwoRecordersOnOnePathTheSecondIsRefused)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("one.mp4");
    ChildProcess first(recorderPath(),
                       { "--area", "0,0,320,240", "--seconds", "3", "--no-system-audio", file });
    ASSERT_TRUE(first.start());
    // The second recorder may start only once the first is known to be recording; otherwise either
    // of them could get the path first.
    ASSERT_TRUE(first.waitForOutput("recording 320x240 H.264", kDefaultWait));
    // --overwrite rules out a refusal because of an existing file, so only the running recording
    // can be the reason. The different area size lets the width below show whose video ended up in
    // the file.
    const Outcome second = run(
        { "--area", "0,0,640,480", "--seconds", "1", "--no-system-audio", "--overwrite", file });
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "Another recording is writing " + file + "\n");
    EXPECT_EQ(first.waitForExit(kDefaultWait), 0);
    const auto media = probe::ProbeMedia(file.toStdString());
    ASSERT_TRUE(media.has_value());
    EXPECT_EQ(media->Video()->width, 320);
    EXPECT_NEAR(media->Video()->Span(), 3.0, 0.1);
    EXPECT_EQ(namesIn(folder), QStringList { "one.mp4" });
}

TEST(RecorderProgram, ErrorTextsNameTheCause)
{
    QTemporaryDir folder;
    // A display with 16-bit colour, for the case that must be refused because of its depth.
    const OwnDisplay shallow("640x480x16");
    struct Case
    {
        QStringList arguments;
        QProcessEnvironment environment;
        QString text;
    };
    const QString inMissing = folder.filePath("no such folder/x.mp4");
    // The codes beginning with 0xFFFFFF are negative error numbers shown as unsigned 32-bit
    // values: 0xFFFFFFEB is -21, "Is a directory", and 0xFFFFFFFE is -2, "No such file or
    // directory". In the last case the width is 640 x 6 / 480 = 8, which gives the 8x6 in the
    // text.
    const Case cases[] = {
        { { folder.path() },
          QProcessEnvironment::systemEnvironment(),
          "Creating the video file failed (0xFFFFFFEB): Is a directory: " + folder.path() },
        { { inMissing },
          QProcessEnvironment::systemEnvironment(),
          "Creating the video file failed (0xFFFFFFFE): No such file or directory: " + inMissing },
        { { folder.filePath("x.mp4") },
          environmentWith("DISPLAY", ""),
          "Couldn't find the monitor to record: there is no X display (DISPLAY is not set)" },
        { { folder.filePath("x.mp4") },
          environmentWith("DISPLAY", ":4095"),
          "Couldn't find the monitor to record: can't connect to the X display :4095" },
        { { folder.filePath("x.mp4") },
          environmentWith("DISPLAY", shallow.name),
          "Starting screen capture failed (0x00000008): the display has 16-bit colour; only "
          "24-bit colour can be recorded" },
        // The encoder's own complaint stays out of the output.
        { { "--codec", "hevc", "--area", "0,0,640,480", "--output-height", "6",
            folder.filePath("x.mp4") },
          QProcessEnvironment::systemEnvironment(),
          "No H.265 encoder for 8x6 (0xFFFFFFEA): Invalid argument" },
    };
    for (const Case &c : cases) {
        // The one-second limit keeps a case short if it starts recording against expectation.
        const Outcome outcome =
            run(QStringList { "--no-system-audio", "--seconds", "1" } + c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, 1);
        // Compares the whole error stream, so an extra line from a library fails the test too.
        EXPECT_EQ(outcome.err, c.text + "\n");
    }
    // Holds after all the cases, including those that fail late, such as the encoder one: no empty
    // or partial file stays behind.
    EXPECT_TRUE(namesIn(folder).isEmpty());
}

TEST(RecorderProgram, AudioThatDoesNotOpenIsNamed)
{
    QTemporaryDir folder;
    struct Case
    {
        QStringList arguments;
        QProcessEnvironment environment;
        QString warning;
    };
    const Case cases[] = {
        { { "--system-audio-device", "no_such_sink" },
          QProcessEnvironment::systemEnvironment(),
          "The computer's sound is not recorded: there is no output device \"no_such_sink\"" },
        { { "--system-audio-device", "mic" },
          QProcessEnvironment::systemEnvironment(),
          "The computer's sound is not recorded: \"mic\" is an input device, not an output "
          "device" },
        { { "--no-system-audio", "--microphone", "--microphone-device", "sys_out" },
          QProcessEnvironment::systemEnvironment(),
          "The microphone is not recorded: \"sys_out\" is an output device, not an input "
          "device" },
        { {},
          environmentWith("PULSE_SERVER", "unix:/nonexistent"),
          "The computer's sound is not recorded: no sound server answers" },
    };
    for (const Case &c : cases) {
        const QString file = folder.filePath("sound.mp4");
        const Outcome outcome = run(QStringList { "--area", "0,0,320,240", "--seconds", "0.5" } +
                                        c.arguments + QStringList { file },
                                    c.environment);
        // Sound that can't be opened costs only the sound: the video is still recorded and the run
        // counts as a success.
        EXPECT_EQ(outcome.exitCode, 0);
        // The warning, once; the frame count follows at the end.
        const QStringList lines = outcome.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "pictarra-record: warning: " + c.warning);
        EXPECT_EQ(lines.filter("warning").size(), 1) << outcome.err.toStdString();
        EXPECT_EQ(outcome.out, "recording 320x240 H.264\n");
        const auto media = probe::ProbeMedia(file.toStdString());
        ASSERT_TRUE(media.has_value());
        EXPECT_EQ(media->Audio(), nullptr);
        // Every case uses the same path without --overwrite, so a file left here would make the
        // next run refuse to start.
        QFile::remove(file);
    }
    const Outcome list =
        run({ "--list-audio-devices" }, environmentWith("PULSE_SERVER", "unix:/nonexistent"));
    // Unlike a recording, a listing has nothing to offer without a sound server, so here the same
    // condition is an error.
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.err, "pictarra-record: no sound server (PulseAudio or PipeWire) answers\n");
    EXPECT_TRUE(list.out.isEmpty());
}

TEST(RecorderProgram, RecordingKilledLeavesAPlayableFileOrNothing)
{
    QTemporaryDir folder;
    // ASSERT inside this lambda leaves only the lambda, not the test; the checks after each call
    // still run.
    const auto killAfter = [&](const QString &file, std::chrono::milliseconds time) {
        ChildProcess recorder(recorderPath(), { "--area", "0,0,640,480", "--seconds", "60", file });
        ASSERT_TRUE(recorder.start());
        ASSERT_TRUE(recorder.waitForOutput("recording 640x480 H.264", kDefaultWait));
        std::this_thread::sleep_for(time);
        // SIGKILL can't be caught, so the recorder gets no chance to finish or tidy up its file.
        ASSERT_EQ(::kill(pid_t(recorder.pid()), SIGKILL), 0);
        // The process must be gone before the next recording starts, or its file would still
        // belong to a live recorder.
        ASSERT_TRUE(waitUntil([&] { return !recorder.isRunning(); }));
    };
    const QString early = folder.filePath("early.mp4");
    killAfter(early, std::chrono::milliseconds(300));
    const QString file = folder.filePath("killed.mp4");
    killAfter(file, std::chrono::milliseconds(4500));
    // Nothing at either path yet: a recording reaches its path when it is finished.
    EXPECT_FALSE(QFile::exists(early));
    EXPECT_FALSE(QFile::exists(file));

    // The next recording into the folder takes care of what the killed ones left.
    const Outcome next = run({ "--area", "0,0,320,240", "--seconds", "0.5", "--no-system-audio",
                               folder.filePath("next.mp4") });
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    // Of the two killed recordings, the one with 4.5 seconds now has its file at the path it was
    // meant for; the one killed after 0.3 seconds leaves no trace.
    EXPECT_EQ(namesIn(folder), (QStringList { "killed.mp4", "next.mp4" }));

    // Fragments of at most two seconds: at least the first two seconds survive.
    const auto media = probe::ProbeMedia(file.toStdString());
    ASSERT_TRUE(media.has_value());
    ASSERT_NE(media->Video(), nullptr);
    // 45 frames are 1.5 seconds at 30 fps, which leaves some slack below the two seconds expected.
    EXPECT_GE(media->Video()->packets, 45);
    EXPECT_GE(media->Video()->Span(), 1.5);
    // Each packet must decode to a frame, so the rescued file has no damaged end.
    EXPECT_EQ(probe::DecodeAllVideoFrames(file.toStdString()), media->Video()->packets);
    // The killed recorder ran without --no-system-audio, so its file must hold sound of about the
    // same length.
    const auto sound = probe::DecodeAudio(file.toStdString());
    ASSERT_TRUE(sound.has_value());
    EXPECT_GE(sound->seconds, 1.5);
}

TEST(RecorderProgram, SignalStopsAndFinishesTheFile)
{
    QTemporaryDir folder;
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        const QString file = folder.filePath(QString("stopped %1.mp4").arg(signal));
        // No --seconds here, so the signal is what ends the recording.
        ChildProcess recorder(recorderPath(),
                              { "--area", "0,0,320,240", "--no-system-audio", file });
        ASSERT_TRUE(recorder.start());
        ASSERT_TRUE(recorder.waitForOutput("recording 320x240 H.264", kDefaultWait));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_EQ(::kill(pid_t(recorder.pid()), signal), 0);
        EXPECT_EQ(recorder.waitForExit(kDefaultWait), 0);
        const auto boxes = probe::TopLevelBoxes(file.toStdString());
        // The index (moov) must come before the media data (mdat), so a player can start without
        // reading to the end. If moov is missing, find gives the end and the check fails.
        EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"),
                  std::find(boxes.begin(), boxes.end(), "mdat"));
        EXPECT_GE(probe::DecodeAllVideoFrames(file.toStdString()), 15);
    }
}

TEST(RecorderProgram, SignalBeforeTheRecordingRunsCancelsIt)
{
    QTemporaryDir folder;
    // The whole screen takes the longest to start; the signal comes while it starts.
    const QString file = folder.filePath("cancelled.mp4");
    ChildProcess recorder(recorderPath(), { "--no-system-audio", file });
    recorder.captureErrors();
    ASSERT_TRUE(recorder.start());
    // As soon as the program catches SIGTERM (its "SigCgt" mask has the bit).
    ASSERT_TRUE(waitUntil([&] {
        // Linux shows a process's signal masks here. If the file can't be opened, the answer is
        // "not yet" and waitUntil asks again.
        QFile status(QString("/proc/%1/status").arg(recorder.pid()));
        if (!status.open(QIODevice::ReadOnly)) {
            return false;
        }
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:")) {
                // The mask is hexadecimal with signal n at bit n - 1. SIGTERM is 15, so bit 14: in
                // a mask of 4002 the 4000 is SIGTERM and the 2 is SIGINT. Sent before this bit is
                // set, the signal would simply kill the program and there would be no exit code 1
                // or message.
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
            }
        }
        return false;
    }));
    ASSERT_EQ(::kill(pid_t(recorder.pid()), SIGTERM), 0);
    // 1, not the 0 of a recording stopped by a signal once it runs: here there is no video to hand
    // over.
    EXPECT_EQ(recorder.waitForExit(kDefaultWait), 1);
    EXPECT_TRUE(recorder.errorOutput().contains("stopped before the recording began"));
    EXPECT_TRUE(namesIn(folder).isEmpty());
}

TEST(RecorderProgram, DiskFullEndsTheRecordingAndKeepsWhatWasWritten)
{
    // Declared first so that it is destroyed last: the file system is unmounted after the recorder
    // and the scene are gone.
    SmallDisk disk("64k");
    if (!disk.mounted) {
        GTEST_SKIP() << "no file system can be mounted here";
    }
    // A still picture compresses to almost nothing; movement makes the file grow until the disk is
    // full. The scene is held until the test ends.
    const auto scene = startMovingScene(QRect(0, 0, 640, 480));
    const QString file = disk.folder.filePath("full.mp4");
    ChildProcess recorder(recorderPath(),
                          { "--area", "0,0,640,480", "--seconds", "120", "--keyframe-seconds", "1",
                            "--no-system-audio", file });
    recorder.captureErrors();
    ASSERT_TRUE(recorder.start());
    // The wait is half of the 120 seconds asked for, so the recorder has to end because of the
    // disk, not because its time is up.
    EXPECT_EQ(recorder.waitForExit(std::chrono::seconds(60)), 1);
    EXPECT_EQ(QString::fromUtf8(recorder.errorOutput()), "Disk full while writing " + file + "\n");
    const auto media = probe::ProbeMedia(file.toStdString());
    ASSERT_TRUE(media.has_value());
    EXPECT_GE(media->Video()->Span(), 0.9);
    EXPECT_EQ(probe::DecodeAllVideoFrames(file.toStdString()), media->Video()->packets);
    // No working file may remain beside the video, even though the disk was full when it was
    // finished.
    EXPECT_EQ(namesIn(disk.folder), QStringList { "full.mp4" });
}

TEST(RecorderProgram, LostDisplayEndsTheRecordingWithATextAndTheFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("lost.mp4");
    // Held by pointer so the test can end the display in mid-recording. Its depth is 24 because
    // 16-bit colour would be refused at the start.
    auto display = std::make_unique<OwnDisplay>("640x480x24");
    ChildProcess recorder(recorderPath(), { "--area", "0,0,320,240", "--no-system-audio", file },
                          environmentWith("DISPLAY", display->name));
    recorder.captureErrors();
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(recorder.waitForOutput("recording 320x240 H.264", kDefaultWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Copied first, because the expected message needs the name after the display object is gone.
    const QString name = display->name;
    display.reset();
    EXPECT_EQ(recorder.waitForExit(kDefaultWait), 1);
    EXPECT_EQ(QString::fromUtf8(recorder.errorOutput()),
              "Lost the connection to the X display " + name + "\n");
    // The frames from the 1.5 seconds before the loss are kept: the exit code reports a failure,
    // but the file is finished and decodes.
    EXPECT_GE(probe::DecodeAllVideoFrames(file.toStdString()), 15);
}
