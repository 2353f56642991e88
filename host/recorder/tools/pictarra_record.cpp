// pictarra-record: records the screen from the command line through the same channel and the
// same native handler that the program uses.

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/recorder/pulse_connection.h"
#include "host/recorder/recorder_handler.h"
#include "host/recorder/tools/record_options.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

using namespace pictarra;
using recorder::tool::RecordOptions;

namespace {

int signalPipe[2] = { -1, -1 };

// SIGUSR1 pauses or resumes; the others stop.
constexpr char kStopByte = 1;
constexpr char kPauseByte = 2;

void OnSignal(int signal)
{
    const int saved = errno;
    const char byte = signal == SIGUSR1 ? kPauseByte : kStopByte;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The stop signals are caught from the first moment on; what arrives before the event loop runs
// waits in the pipe. False when the pipe cannot be made.
bool CatchStopSignals()
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGUSR1 }) {
        sigaction(signal, &action, nullptr);
    }
    return true;
}

// How the recording is told to end: a signal, or the recorder ending by itself.
struct StopRequest
{
    bool requested = false;
    QTimer wake; // fires at once on a stop signal; otherwise as the waiting loop sets it
    std::function<void()> pauseToggled; // SIGUSR1

    // Takes in the signals that have arrived; true when a stop was among them.
    bool Check()
    {
        char bytes[16];
        bool any = false;
        ssize_t count = 0;
        while ((count = read(signalPipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                if (bytes[i] != kPauseByte) {
                    any = true;
                } else if (pauseToggled && !requested) {
                    pauseToggled();
                }
            }
        }
        if (any && !requested) {
            requested = true;
            wake.start(0);
        }
        return requested;
    }
};

std::string ErrorText(const engine::MethodResult &result)
{
    if (result.isNotImplemented()) {
        return "the recorder does not answer";
    }
    return result.errorMessage.value_or(result.errorCode);
}

QCoro::Task<> Invoke(engine::MethodChannel &channel, std::string method)
{
    auto call = channel.invokeMethod(method);
    const engine::MethodResult result = co_await call;
    if (!result.isSuccess()) {
        std::fprintf(stderr, "%s: %s\n", method.c_str(), ErrorText(result).c_str());
    }
}

QCoro::Task<int> ListDevices(engine::MethodChannel &channel)
{
    auto call = channel.invokeMethod("listAudioDevices");
    const engine::MethodResult result = co_await call;
    const auto *devices = result.value.getIf<engine::EncodableList>();
    if (!result.isSuccess() || !devices) {
        std::fprintf(stderr, "%s\n", ErrorText(result).c_str());
        co_return 1;
    }
    // The list is empty without a sound server too; that is no list of devices.
    if (devices->empty() && !recorder::PulseConnection::Connect()) {
        std::fprintf(stderr, "pictarra-record: no sound server (PulseAudio or PipeWire) answers\n");
        co_return 1;
    }
    for (const engine::EncodableValue &device : *devices) {
        const auto *map = device.getIf<engine::EncodableMap>();
        if (!map) {
            continue;
        }
        const auto text = [map](const char *key) {
            const auto it = map->find(engine::EncodableValue(key));
            const auto *value = it != map->end() ? it->second.getIf<std::string>() : nullptr;
            return value ? *value : std::string();
        };
        const auto flag = [map](const char *key) {
            const auto it = map->find(engine::EncodableValue(key));
            const auto *value = it != map->end() ? it->second.getIf<bool>() : nullptr;
            return value && *value;
        };
        std::printf("%s\t%s\t%s\t%s\n", flag("output") ? "output" : "input",
                    flag("default") ? "default" : "-", text("id").c_str(), text("name").c_str());
    }
    co_return 0;
}

QCoro::Task<int> Record(engine::MethodChannel &channel, const RecordOptions &options,
                        recorder::RecorderHandler &handler, StopRequest &stop)
{
    constexpr const char *cancelled =
        "pictarra-record: stopped before the recording began; nothing was recorded\n";
    if (stop.Check()) {
        std::fputs(cancelled, stderr);
        co_return 1;
    }
    auto start = channel.invokeMethod("start", ToStartArguments(options));
    const engine::MethodResult started = co_await start;
    if (!started.isSuccess()) {
        std::fprintf(stderr, "%s\n", ErrorText(started).c_str());
        co_return 1;
    }
    recorder::ScreenRecorder &recorder = handler.Recorder();
    // A signal that came while the start was under way may not have been seen yet.
    if (stop.Check()) {
        recorder.Cancel();
        std::fputs(cancelled, stderr);
        co_return 1;
    }
    for (const std::string &warning : recorder.StartWarnings()) {
        std::fprintf(stderr, "pictarra-record: warning: %s\n", warning.c_str());
    }
    const auto *info = started.value.getIf<engine::EncodableMap>();
    const auto field = [info](const char *key) {
        if (!info) {
            return engine::EncodableValue();
        }
        const auto it = info->find(engine::EncodableValue(key));
        return it != info->end() ? it->second : engine::EncodableValue();
    };
    const auto codec = field("codec");
    std::printf("recording %lldx%lld %s\n",
                static_cast<long long>(field("width").asInteger().value_or(0)),
                static_cast<long long>(field("height").asInteger().value_or(0)),
                codec.is<std::string>() ? codec.get<std::string>().c_str() : "");
    std::fflush(stdout);

    // Ends on the recording's own clock, half a frame before the time is up, so the last frame
    // is the one whose period ends at that time. The wait is short enough to notice soon a
    // recording that ended by itself.
    const int64_t frame = 10'000'000 / options.fps;
    const int64_t end = options.seconds ? int64_t(*options.seconds * 1e7) - frame / 2 : 0;
    constexpr int64_t kLook = 100 * 10'000; // 100 ms in 100 ns units
    while (!stop.requested && recorder.IsRecording()) {
        int64_t wait = kLook;
        if (options.seconds) {
            const int64_t left = end - recorder.RecordingTime();
            if (left <= 0) {
                break;
            }
            wait = std::min(wait, left);
        }
        stop.wake.start(int((wait + 9'999) / 10'000));
        auto woken = qCoro(&stop.wake, &QTimer::timeout);
        co_await woken;
    }

    auto stopCall = channel.invokeMethod("stop");
    const engine::MethodResult stopped = co_await stopCall;
    if (options.stats) {
        const auto statistics = handler.Recorder().LastStatistics();
        std::printf("frames written %llu dropped %llu audio frames %llu\n",
                    static_cast<unsigned long long>(statistics.framesWritten),
                    static_cast<unsigned long long>(statistics.framesDropped),
                    static_cast<unsigned long long>(statistics.audioFrames));
        std::fflush(stdout);
    }
    if (!stopped.isSuccess()) {
        std::fprintf(stderr, "%s\n", ErrorText(stopped).c_str());
        co_return 1;
    }
    if (const auto *frames = stopped.value.getIf<engine::EncodableMap>()) {
        const auto count = [frames](const char *key) {
            const auto it = frames->find(engine::EncodableValue(key));
            return it != frames->end() ? it->second.asInteger().value_or(0) : 0;
        };
        std::fprintf(stderr, "%lld frames written, %lld dropped\n",
                     static_cast<long long>(count("framesWritten")),
                     static_cast<long long>(count("framesDropped")));
        const auto faster = frames->find(engine::EncodableValue("fasterEncoderFrom"));
        if (faster != frames->end()) {
            if (const auto *seconds = faster->second.getIf<double>()) {
                std::fprintf(stderr,
                             "The encoder could not keep up: from %.1f s on it used a faster "
                             "setting.\n",
                             *seconds);
            }
        }
    }
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = recorder::tool::ParseRecordOptions(args);
    if (const auto *error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "pictarra-record: %s\n\n%s", error->c_str(), recorder::tool::usage);
        return 2;
    }
    const RecordOptions &options = std::get<RecordOptions>(parsed);
    if (options.help) {
        std::fputs(recorder::tool::usage, stdout);
        return 0;
    }
    // A signal only writes a byte; the stop itself runs in the event loop.
    if (!CatchStopSignals()) {
        std::perror("pictarra-record");
        return 1;
    }
    struct stat existing = {};
    if (!options.listAudioDevices && !options.overwrite &&
        lstat(options.output.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)) {
        std::fprintf(stderr, "pictarra-record: %s already exists; --overwrite replaces it\n",
                     options.output.c_str());
        return 1;
    }

    QCoreApplication app(argc, argv);
    engine::BinaryMessenger messenger;
    recorder::RecorderHandler handler(messenger, nullptr);
    engine::MethodChannel channel(messenger, "pictarra/recorder");

    StopRequest stop;
    stop.wake.setSingleShot(true);
    stop.wake.setTimerType(Qt::PreciseTimer);
    bool paused = false;
    std::vector<QCoro::Task<>> pending;
    stop.pauseToggled = [&] {
        paused = !paused;
        pending.push_back(Invoke(channel, paused ? "pause" : "resume"));
    };
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] { stop.Check(); });

    int exitCode = 1;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        if (options.listAudioDevices) {
            auto list = ListDevices(channel);
            exitCode = co_await list;
        } else {
            auto record = Record(channel, options, handler, stop);
            exitCode = co_await record;
        }
        done = true;
        QCoreApplication::exit(0);
    };
    auto task = run();
    // Done before the loop runs (a signal came first): exit() has no loop to end yet.
    if (!done) {
        app.exec();
    }
    return exitCode;
}
