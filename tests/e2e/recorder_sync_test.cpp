// Sound against picture in real recordings: the scene recorder_av_scene shows the clock and
// beeps every 2 s into the test desktop's sound server (where a 440 Hz tone plays all the time);
// the recordings are read back and every beep is looked up in the picture and in the sound.

#include "recorder_av_sync.h"
#include "tests/e2e/recorder_fixture.h"
#include "tests/e2e/support/wait.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <signal.h>

using namespace pictarra;
using namespace pictarra::e2e;
using engine::EncodableMap;
using engine::EncodableValue;
using media_probe::BeepOffset;

namespace {

// The scene's own timing (its drawing and its sound stream) wanders by a few milliseconds on a
// busy machine, and so does the moment a slow grab reads the screen; faults of the recorder are
// tens to hundreds.
constexpr double kToleranceMs = 20.0;

// The beeps play into `sink` (the desktop's "mic_in" is what the microphone "mic" hears).
std::unique_ptr<ChildProcess> startScene(QRect area, const QString &sink = {})
{
    QStringList arguments { QString::number(area.x()), QString::number(area.y()),
                            QString::number(area.width()), QString::number(area.height()) };
    if (!sink.isEmpty()) {
        arguments << sink;
    }
    auto scene = std::make_unique<ChildProcess>(helperPath("recorder_av_scene"), arguments);
    EXPECT_TRUE(scene->start()) << scene->errorString().toStdString();
    EXPECT_TRUE(scene->waitForOutput("shown", kDefaultWait));
    // The first beep is announced once the scene's sound plays.
    EXPECT_TRUE(scene->waitForOutput("beep", std::chrono::seconds(5)));
    return scene;
}

// A module of the test desktop's sound server, loaded for one test.
class LoadedModule
{
public:
    explicit LoadedModule(const QStringList &arguments)
    {
        QProcess pactl;
        pactl.start("pactl", QStringList { "load-module" } + arguments);
        EXPECT_TRUE(pactl.waitForFinished(10'000));
        index = pactl.readAllStandardOutput().trimmed();
        EXPECT_FALSE(index.isEmpty()) << pactl.readAllStandardError().toStdString();
    }
    ~LoadedModule()
    {
        if (!index.isEmpty()) {
            QProcess::execute("pactl", { "unload-module", QString::fromUtf8(index) });
        }
    }
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

private:
    QByteArray index;
};

// A player as most programs open one: PulseAudio's default latency, up to 2 s of sound queued in
// the server. It plays a steady tone of kPlayerToneFrequency into `sink` for `seconds`.
constexpr double kPlayerToneFrequency = 1000.0;
std::unique_ptr<ChildProcess> startDefaultLatencyPlayer(const QString &wavPath, const QString &sink,
                                                        int seconds)
{
    constexpr int rate = 48000;
    QByteArray samples;
    for (int i = 0; i < rate * seconds; ++i) {
        const auto value = qint16(
            std::lround(0.2 * 32767.0 * std::sin(2.0 * M_PI * kPlayerToneFrequency * i / rate)));
        samples.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
    }
    const auto le32 = [](quint32 v) {
        const char bytes[] = { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
        return QByteArray(bytes, 4);
    };
    const auto le16 = [](quint16 v) {
        const char bytes[] = { char(v), char(v >> 8) };
        return QByteArray(bytes, 2);
    };
    QFile wav(wavPath);
    EXPECT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF" + le32(quint32(36 + samples.size())) + "WAVEfmt " + le32(16) + le16(1) +
              le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" +
              le32(quint32(samples.size())) + samples);
    wav.close();
    auto player = std::make_unique<ChildProcess>(
        "paplay", QStringList { "--device=" + sink, wavPath });
    EXPECT_TRUE(player->start()) << player->errorString().toStdString();
    return player;
}

std::string describe(const std::vector<BeepOffset> &offsets)
{
    std::string text;
    for (const BeepOffset &o : offsets) {
        text += "at " + std::to_string(o.videoTime) + " s: " + std::to_string(o.OffsetMs()) +
            " ms; ";
    }
    return text;
}

// The stretches around each beep, where the steady tone is not alone: a beep may already be
// sounding when the recording starts.
std::vector<std::pair<double, double>> beepStretches(const media_probe::DecodedAudio &audio)
{
    std::vector<std::pair<double, double>> stretches;
    for (const auto &[from, to] :
         media_probe::ToneStretches(audio, media_probe::kSceneBeepFrequency)) {
        stretches.emplace_back(from - 0.05, to + 0.1);
    }
    return stretches;
}

// Where the recorded sound ends: the encoder fills the last block of the file with up to 21 ms of
// silence, and the tone is cut off before it.
double soundEnd(const media_probe::DecodedAudio &audio)
{
    size_t last = audio.left.size();
    while (last > 0 && std::abs(audio.left[last - 1]) < 0.01f) {
        --last;
    }
    return audio.TimeOf(last);
}

// 10 ms pieces of the steady tone that are (nearly) silent: sound missing from the file.
int silentPieces(const media_probe::DecodedAudio &audio, double from, double to)
{
    const size_t piece = size_t(audio.sampleRate / 100);
    int silent = 0;
    for (double t = from; t + 0.01 <= to; t += 0.01) {
        const size_t begin = size_t((t - audio.startTime) * audio.sampleRate);
        double sum = 0;
        for (size_t i = begin; i < begin + piece && i < audio.left.size(); ++i) {
            sum += double(audio.left[i]) * audio.left[i];
        }
        silent += std::sqrt(sum / double(piece)) < 0.02 ? 1 : 0;
    }
    return silent;
}

class RecorderSync : public RecorderTest
{
protected:
    // Stops the sound server for a while, as a busy or swapped-out server would; notes when.
    void stallSoundServer(std::chrono::milliseconds duration)
    {
        stalls.push_back(double(
            std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count()) /
                         1000.0);
        const pid_t server = pid_t(std::atoi(qgetenv("TEST_DESKTOP_PULSEAUDIO_PID").constData()));
        ASSERT_GT(server, 0) << "needs the test desktop's own sound server (--pulseaudio)";
        ASSERT_EQ(kill(server, SIGSTOP), 0);
        runEventsFor(duration);
        ASSERT_EQ(kill(server, SIGCONT), 0);
    }
    // The scene's own beeps stall with the server, and its player's timing needs a few seconds
    // to settle again: the beeps played during a stall or just after it have no clear time.
    std::vector<double> beepsAwayFromStalls(const std::vector<double> &beeps) const
    {
        std::vector<double> kept;
        for (const double beep : beeps) {
            const bool near = std::any_of(stalls.begin(), stalls.end(), [&](double stall) {
                return beep > stall - 100.0 && beep < stall + 3000.0;
            });
            if (!near) {
                kept.push_back(beep);
            }
        }
        return kept;
    }

    std::vector<double> stalls; // the clock in milliseconds (the scene's clock)
};

} // namespace

TEST_F(RecorderSync, SoundAndPictureLineUpFromTheStartAtEverySizeAndCodec)
{
    struct Case
    {
        QRect area;
        const char *codec;
        std::chrono::milliseconds duration; // the largest gets few frames a second here
        // The sound recorded is that of a sink of its own, which nothing else listens to, so it
        // renders as far ahead as its players let it (as virtual outputs do), while a player
        // with the server's default latency plays a steady tone into it.
        bool renderingAhead = false;
    };
    const Case cases[] = {
        { QRect(0, 0, 640, 480), "h264", std::chrono::milliseconds(4500) },
        { QRect(0, 0, 1920, 1080), "h264", std::chrono::milliseconds(4500) },
        { QRect(0, 0, 3840, 2160), "hevc", std::chrono::milliseconds(6500) },
        { QRect(0, 0, 640, 480), "h264", std::chrono::milliseconds(4500), true },
    };
    const auto scene = startScene(cases[2].area);
    // The sink of its own, and a second scene (the same clock over the first) beeping into it,
    // both long settled when their recording starts.
    const LoadedModule aheadSink({ "module-null-sink", "sink_name=ahead_out" });
    const auto aheadScene = startScene(cases[3].area, "ahead_out");
    for (const Case &c : cases) {
        const std::string file =
            std::to_string(c.area.width()) + (c.renderingAhead ? "-ahead" : "") + ".mp4";
        EncodableMap options { { EncodableValue("codec"), EncodableValue(c.codec) } };
        std::unique_ptr<ChildProcess> player;
        if (c.renderingAhead) {
            player = startDefaultLatencyPlayer(QString::fromStdString(path("tone.wav")),
                                               "ahead_out", 20);
            // Well under way, its queue full, when the recording starts.
            runEventsFor(std::chrono::milliseconds(1500));
            options[EncodableValue("systemAudioDevice")] = EncodableValue("ahead_out");
        }
        record(c.area, file, c.duration, options);
        const auto offsets = media_probe::MeasureBeepOffsets(
            path(file), QPoint(0, 0),
            media_probe::ParseBeepTimes((c.renderingAhead ? aheadScene : scene)->output()));
        SCOPED_TRACE(file + ": " + describe(offsets));
        ASSERT_GE(offsets.size(), 2u);
        for (const BeepOffset &o : offsets) {
            EXPECT_LE(std::abs(o.OffsetMs()), kToleranceMs);
        }

        // The steady tone is there from the first moment, without clicks.
        const double tone = c.renderingAhead ? kPlayerToneFrequency : 440.0;
        const auto audio = media_probe::DecodeAudioSamples(path(file));
        ASSERT_TRUE(audio.has_value());
        EXPECT_EQ(silentPieces(*audio, audio->startTime, audio->startTime + 1.0), 0);
        EXPECT_EQ(media_probe::CountToneJumps(*audio, tone, audio->startTime + 0.01,
                                              audio->startTime + 3.0, beepStretches(*audio)),
                  0);
        const auto gaps =
            media_probe::ToneGaps(*audio, tone, audio->startTime + 0.05, soundEnd(*audio));
        EXPECT_TRUE(gaps.empty()) << gaps.size() << " pieces of 20 ms without the steady tone, "
                                  << "the first at " << gaps.front() << " s";
    }
}

TEST_F(RecorderSync, SoundStaysInStepThroughStallsOfTheSoundServer)
{
    const QRect area(0, 0, 640, 480);
    const auto scene = startScene(area);
    ASSERT_TRUE(invoke("start", startArguments(area, "stalls.mp4")).isSuccess());
    runEventsFor(std::chrono::milliseconds(3300));
    stallSoundServer(std::chrono::milliseconds(300));
    runEventsFor(std::chrono::milliseconds(3700));
    stallSoundServer(std::chrono::milliseconds(300));
    runEventsFor(std::chrono::milliseconds(7500));
    ASSERT_TRUE(invoke("stop").isSuccess());

    const auto offsets = media_probe::MeasureBeepOffsets(
        path("stalls.mp4"), area.topLeft(),
        beepsAwayFromStalls(media_probe::ParseBeepTimes(scene->output())));
    SCOPED_TRACE(describe(offsets));
    ASSERT_GE(offsets.size(), 3u);
    EXPECT_GT(offsets.back().videoTime, 12.0);
    for (const BeepOffset &o : offsets) {
        EXPECT_LE(std::abs(o.OffsetMs()), kToleranceMs);
    }
    const auto audio = media_probe::DecodeAudioSamples(path("stalls.mp4"));
    ASSERT_TRUE(audio.has_value());
    const double end = audio->TimeOf(audio->left.size());
    EXPECT_EQ(silentPieces(*audio, audio->startTime, end - 0.02), 0);
    EXPECT_EQ(media_probe::CountToneJumps(*audio, 440.0, audio->startTime + 0.01,
                                          soundEnd(*audio) - 0.02, beepStretches(*audio)),
              0);
}

TEST_F(RecorderSync, APauseKeepsSoundInStepAndWritesWhatCameBeforeIt)
{
    const QRect area(0, 0, 640, 480);
    const auto scene = startScene(area);
    ASSERT_TRUE(invoke("start", startArguments(area, "paused.mp4")).isSuccess());
    runEventsFor(std::chrono::milliseconds(3100));
    ASSERT_TRUE(invoke("pause").isSuccess());
    runEventsFor(std::chrono::milliseconds(1500));
    ASSERT_TRUE(invoke("resume").isSuccess());
    runEventsFor(std::chrono::milliseconds(4500));
    ASSERT_TRUE(invoke("stop").isSuccess());

    const auto offsets = media_probe::MeasureBeepOffsets(
        path("paused.mp4"), area.topLeft(), media_probe::ParseBeepTimes(scene->output()));
    SCOPED_TRACE(describe(offsets));
    ASSERT_GE(offsets.size(), 3u);
    const auto isBefore = [](const BeepOffset &o) { return o.videoTime < 3.0; };
    ASSERT_TRUE(std::any_of(offsets.begin(), offsets.end(), isBefore));
    ASSERT_FALSE(std::all_of(offsets.begin(), offsets.end(), isBefore));
    const double first = offsets.front().OffsetMs();
    for (const BeepOffset &o : offsets) {
        EXPECT_LE(std::abs(o.OffsetMs()), kToleranceMs);
        EXPECT_LE(std::abs(o.OffsetMs() - first), kToleranceMs);
    }
    // The steady tone runs up to the cut and on after it, without a silent stretch, and the
    // sound lasts as long as the picture.
    const auto audio = media_probe::DecodeAudioSamples(path("paused.mp4"));
    ASSERT_TRUE(audio.has_value());
    const double end = audio->TimeOf(audio->left.size());
    EXPECT_EQ(silentPieces(*audio, audio->startTime, end - 0.02), 0);
    const auto media = media_probe::ProbeMedia(path("paused.mp4"));
    ASSERT_TRUE(media.has_value());
    EXPECT_NEAR(end, media->Video()->lastTime, 0.1);
}

TEST_F(RecorderSync, MicrophoneSoundKeepsItsPlacePastTwentySeconds)
{
    const QRect area(0, 0, 640, 480);
    const auto scene = startScene(area, "mic_in");
    record(area, "microphone.mp4", std::chrono::seconds(24),
           { { EncodableValue("systemAudio"), EncodableValue(false) },
             { EncodableValue("microphone"), EncodableValue(true) },
             { EncodableValue("microphoneDevice"), EncodableValue("mic") } });
    const auto offsets = media_probe::MeasureBeepOffsets(
        path("microphone.mp4"), area.topLeft(), media_probe::ParseBeepTimes(scene->output()));
    SCOPED_TRACE(describe(offsets));
    ASSERT_GE(offsets.size(), 10u);
    const double first = offsets.front().OffsetMs();
    for (const BeepOffset &o : offsets) {
        EXPECT_LE(std::abs(o.OffsetMs()), kToleranceMs);
        EXPECT_LE(std::abs(o.OffsetMs() - first), kToleranceMs);
    }
    const auto audio = media_probe::DecodeAudioSamples(path("microphone.mp4"));
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(media_probe::CountToneJumps(*audio, 880.0, audio->startTime + 0.01,
                                          soundEnd(*audio) - 0.02, beepStretches(*audio)),
              0);
}
