// pictarra-record: records the screen from the command line through the same channel and the
// same native handler that the program uses.

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/recorder/recorder_handler.h"
#include "host/recorder/tools/record_options.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>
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
    const char byte = signal == SIGUSR1 ? kPauseByte : kStopByte;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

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
                        const recorder::RecorderHandler &handler, QTimer &stopTimer)
{
    auto start = channel.invokeMethod("start", ToStartArguments(options));
    const engine::MethodResult started = co_await start;
    if (!started.isSuccess()) {
        std::fprintf(stderr, "%s\n", ErrorText(started).c_str());
        co_return 1;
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

    if (options.seconds) {
        stopTimer.start(int(*options.seconds * 1000));
    }
    auto timeUp = qCoro(&stopTimer, &QTimer::timeout);
    co_await timeUp;

    auto stop = channel.invokeMethod("stop");
    const engine::MethodResult stopped = co_await stop;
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

    QCoreApplication app(argc, argv);
    engine::BinaryMessenger messenger;
    recorder::RecorderHandler handler(messenger, nullptr);
    engine::MethodChannel channel(messenger, "pictarra/recorder");

    // A signal only writes a byte; the stop itself runs in the event loop.
    QTimer stopTimer;
    stopTimer.setSingleShot(true);
    if (pipe(signalPipe) != 0) {
        std::perror("pictarra-record");
        return 1;
    }
    bool paused = false;
    std::vector<QCoro::Task<>> pending;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char byte = kStopByte;
        [[maybe_unused]] const auto got = read(signalPipe[0], &byte, 1);
        if (byte == kPauseByte) {
            paused = !paused;
            pending.push_back(Invoke(channel, paused ? "pause" : "resume"));
        } else {
            stopTimer.start(0);
        }
    });
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);

    int exitCode = 1;
    auto run = [&]() -> QCoro::Task<> {
        if (options.listAudioDevices) {
            auto list = ListDevices(channel);
            exitCode = co_await list;
        } else {
            auto record = Record(channel, options, handler, stopTimer);
            exitCode = co_await record;
        }
        QCoreApplication::exit(0);
    };
    auto task = run();
    app.exec();
    return exitCode;
}
