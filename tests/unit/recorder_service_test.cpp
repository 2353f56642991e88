// The application's recorder client: what it sends, how it reads the answers, where files go,
// and that it reaches the real native handler over the real channel.

#include "app/services/recorder_service.h"
#include "engine/binary_messenger.h"
#include "host/recorder/recorder_handler.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pictarra;
using app::AudioDevice;
using app::RecorderService;
using app::RecordingInfo;
using app::RecordingSettings;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// Checks RecorderService from two sides. Its static functions are called with plain values to pin
// down the argument map, the reading of replies, and file and folder names. The remaining tests
// give the service a BinaryMessenger, with the real RecorderHandler on it or with none, wait for
// its tasks through QCoro and then look at the handler's state or the exception. Expected failures
// of tasks pass through failureOf, which catches what was thrown, and threw, which tests its type.
// The folder test changes process-wide environment variables and puts them back at its end.
EncodableValue key(const char *name)
{
    return EncodableValue(name);
}

// Builds one entry of a device reply. nullopt leaves the key out altogether, which the service
// treats differently from an empty name.
EncodableValue device(std::optional<const char *> id, std::optional<const char *> name,
                      std::optional<bool> output, std::optional<bool> isDefault)
{
    EncodableMap map;
    if (id) {
        map[key("id")] = EncodableValue(*id);
    }
    if (name) {
        map[key("name")] = EncodableValue(*name);
    }
    if (output) {
        map[key("output")] = EncodableValue(*output);
    }
    if (isDefault) {
        map[key("default")] = EncodableValue(*isDefault);
    }
    return EncodableValue(map);
}

// Runs the task to its end and hands back what it threw (QCoro's waitFor would wait forever).
template<class T> std::exception_ptr failureOf(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    // The coroutine uses its captures through the lambda object, so run has to be a named variable
    // that lives until waitFor returns; a temporary would be gone if the task were suspended.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            // current_exception keeps the exception alive beyond this handler, so it can be
            // examined after the coroutine has ended.
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(run());
    // Null when the task finished without throwing.
    return failure;
}

// An exception_ptr reveals its type only by being rethrown. The catch also matches classes derived
// from Error; a null pointer or an unrelated type gives false.
template<class Error> bool threw(const std::exception_ptr &failure)
{
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const Error &) {
        return true;
    } catch (...) { }
    return false;
}

} // namespace

TEST(RecorderService, StartSendsTheEighteenSettingsWithTheirKinds)
{
    // systemAudioDevice isn't set here and is expected as an empty string. countdown is set but
    // has no key in the expected map, as it isn't sent to the native end.
    const RecordingSettings settings = RecordingSettings().copyWith({
        .outputHeight = 1080,
        .fps = 60,
        .codec = QStringLiteral("hevc"),
        .rateControl = QStringLiteral("cbr"),
        .bitrateKbps = 12000,
        .quality = 80,
        .keyframeSeconds = 3,
        .cursor = false,
        .countdown = 5,
        .systemAudio = false,
        .microphone = true,
        .microphoneDevice = std::optional<QString>(QStringLiteral("usb-mic")),
    });
    // The rectangle is built from two corners but sent as position and size: 310.25 - 10.5 =
    // 299.75 wide and 220 - 20 = 200 high.
    const EncodableMap sent =
        RecorderService::startArguments(QStringLiteral("/videos/Pictarra ä.mp4"),
                                        QRectF(QPointF(10.5, 20), QPointF(310.25, 220)), settings);
    const EncodableMap expected {
        { key("monitorAtCursor"), EncodableValue(false) },
        { key("left"), EncodableValue(10.5) },
        { key("top"), EncodableValue(20.0) },
        { key("width"), EncodableValue(299.75) },
        { key("height"), EncodableValue(200.0) },
        { key("path"), EncodableValue("/videos/Pictarra ä.mp4") },
        { key("outputHeight"), EncodableValue(1080) },
        { key("fps"), EncodableValue(60) },
        { key("codec"), EncodableValue("hevc") },
        { key("rateControl"), EncodableValue("cbr") },
        { key("bitrateKbps"), EncodableValue(12000) },
        { key("quality"), EncodableValue(80) },
        { key("keyframeSeconds"), EncodableValue(3) },
        { key("cursor"), EncodableValue(false) },
        { key("systemAudio"), EncodableValue(false) },
        { key("systemAudioDevice"), EncodableValue("") },
        { key("microphone"), EncodableValue(true) },
        { key("microphoneDevice"), EncodableValue("usb-mic") },
    };
    // Comparing whole maps also catches surplus keys, which a lookup of each expected key would
    // miss.
    EXPECT_EQ(sent, expected);
}

TEST(RecorderService, StartAnswerIsReadFieldByField)
{
    EXPECT_EQ(RecorderService::recordingInfoFromReply(
                  EncodableValue(EncodableMap { { key("width"), EncodableValue(1920) },
                                                { key("height"), EncodableValue(1080) },
                                                { key("codec"), EncodableValue("H.264") } })),
              (RecordingInfo { 1920, 1080, QStringLiteral("H.264") }));
    // Missing numbers become 0 while the rest of the answer is kept.
    EXPECT_EQ(RecorderService::recordingInfoFromReply(
                  EncodableValue(EncodableMap { { key("codec"), EncodableValue("H.265") } })),
              (RecordingInfo { 0, 0, QStringLiteral("H.265") }));
    // A null answer counts as an empty one; a list is an error.
    EXPECT_EQ(RecorderService::recordingInfoFromReply(EncodableValue()), RecordingInfo {});
    EXPECT_THROW(RecorderService::recordingInfoFromReply(EncodableValue(EncodableList {})),
                 app::UnexpectedReplyError);
    // A key that is present with the wrong kind throws. The native decoder is more lenient and
    // falls back to its default in that case.
    EXPECT_THROW(RecorderService::recordingInfoFromReply(
                     EncodableValue(EncodableMap { { key("width"), EncodableValue("1920") } })),
                 app::UnexpectedReplyError);
}

TEST(RecorderService, DeviceListPutsDefaultsFirstAndFillsGaps)
{
    // Speakers come first and are not a default, so the reply has to be reordered. Within the
    // defaults and within the others, the expected list keeps the order of the reply.
    const EncodableList reply {
        device("speakers", "Speakers", true, false),
        device("hdmi", "HDMI", true, true),
        device("headset", std::nullopt, false, true),
        device(std::nullopt, "", std::nullopt, std::nullopt),
    };
    const QList<AudioDevice> devices =
        RecorderService::audioDevicesFromReply(EncodableValue(reply));
    const QList<AudioDevice> expected {
        { "hdmi", "HDMI", true, true },
        { "headset", "Unknown device", false, true },
        { "speakers", "Speakers", true, false },
        // An empty name is a name: only a missing one falls back.
        { "", "", false, false },
    };
    EXPECT_EQ(devices, expected);
    EXPECT_TRUE(RecorderService::audioDevicesFromReply(EncodableValue()).isEmpty());
    EXPECT_THROW(RecorderService::audioDevicesFromReply(EncodableValue(EncodableMap {})),
                 app::UnexpectedReplyError);
    EXPECT_THROW(RecorderService::audioDevicesFromReply(
                     EncodableValue(EncodableList { EncodableValue("speakers") })),
                 app::UnexpectedReplyError);
    // A missing "output" reads as false, but the number 1 isn't accepted in place of a bool.
    EXPECT_THROW(RecorderService::audioDevicesFromReply(EncodableValue(
                     EncodableList { EncodableValue(EncodableMap { { key("output"), 1 } }) })),
                 app::UnexpectedReplyError);
}

TEST(RecorderService, RecordingFilesAreNamedAfterTheLocalTime)
{
    // Month, day, hour, minute and second include single digits, so the expected name proves the
    // padding with zeros.
    const QDateTime time(QDate(2026, 3, 7), QTime(9, 5, 2));
    EXPECT_EQ(RecorderService::recordingPath(QStringLiteral("/home/a/Videos/Pictarra"), time),
              QStringLiteral("/home/a/Videos/Pictarra/Pictarra 2026-03-07 09-05-02.mp4"));
    // The year isn't padded to four digits, and the slash is added even after an empty folder.
    EXPECT_EQ(
        RecorderService::recordingPath(QString(), QDateTime(QDate(987, 12, 31), QTime(23, 59, 59))),
        QStringLiteral("/Pictarra 987-12-31 23-59-59.mp4"));
}

TEST(RecorderService, FolderIsTheChosenOneOrPictarraInTheVideosFolder)
{
    QTemporaryDir home;
    // The environment belongs to the whole process, so the old values are kept for the tests that
    // run later.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    // Without this variable the configuration folder falls back to .config below HOME, here a new
    // and empty folder, so a Videos folder configured on the machine can't influence the result.
    qunsetenv("XDG_CONFIG_HOME");

    const RecordingSettings defaults;
    EXPECT_EQ(RecorderService::folderFor(defaults), home.path() + "/Videos/Pictarra");
    // An empty folder counts as chosen and is returned as it is; the fallback applies when no
    // folder is set.
    EXPECT_EQ(RecorderService::folderFor(defaults.copyWith({ .folder = QString() })), QString());
    const QString chosen = home.filePath("a/b/c");
    EXPECT_EQ(RecorderService::folderFor(defaults.copyWith({ .folder = chosen })), chosen);

    // The path's folder is made with its parents.
    engine::BinaryMessenger messenger;
    // There is no handler on this messenger: making the folder and the name is done by the service
    // alone.
    RecorderService service(messenger);
    const RecordingSettings nested = defaults.copyWith({ .folder = chosen });
    const QString path = QCoro::waitFor(service.newRecordingPath(nested));
    EXPECT_TRUE(QDir(chosen).exists());
    // The time in the name comes from the clock, so just the parts around it are compared.
    EXPECT_TRUE(path.startsWith(chosen + "/Pictarra "));
    EXPECT_TRUE(path.endsWith(".mp4"));

    // A folder that cannot be made is the caller's error.
    QFile blocker(home.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file can't contain a folder, so creating "file/x" fails whatever rights the user
    // running the tests has.
    EXPECT_TRUE(threw<std::runtime_error>(failureOf(
        service.newRecordingPath(defaults.copyWith({ .folder = home.filePath("file/x") })))));

    qputenv("HOME", oldHome);
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so the test for null restores both cases correctly.
    if (!oldConfig.isNull()) {
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
}

TEST(RecorderService, TalksToTheNativeHandler)
{
    engine::BinaryMessenger messenger;
    recorder::RecorderHandler handler(messenger, nullptr);
    RecorderService service(messenger);

    QCoro::waitFor(service.stop());
    QCoro::waitFor(service.pause());
    QCoro::waitFor(service.resume());
    EXPECT_FALSE(handler.Recorder().IsRecording());

    // Four bytes a pixel for 3 x 2 pixels, 24 in all; another length would clear the overlay.
    QCoro::waitFor(service.setOverlay(engine::ByteList(4 * 3 * 2, 0x40), 3, 2));
    EXPECT_EQ(handler.Recorder().OverlaySize(), std::make_pair(3, 2));
    QCoro::waitFor(service.setOverlay(std::nullopt, 0, 0));
    EXPECT_EQ(handler.Recorder().OverlaySize(), std::make_pair(0, 0));

    QCoro::waitFor(service.setClickThrough(
        true, false, { QRectF(QPointF(10, 20), QPointF(110, 70)), QRectF(0, 0, 5.5, 5.5) }));
    // The first rectangle is built from two corners and the second from position and size, whose
    // 5.5 is rounded up to 6.
    EXPECT_EQ(handler.HitRects(),
              (std::vector<recorder::ScreenRect> { { 10, 20, 110, 70 }, { 0, 0, 6, 6 } }));
    EXPECT_TRUE(handler.IsPolling());
    // Leaving out the remaining arguments sends no rectangles, so the two set above disappear and
    // polling ends.
    QCoro::waitFor(service.setClickThrough(false));
    EXPECT_TRUE(handler.HitRects().empty());
    EXPECT_FALSE(handler.IsPolling());

    const QList<AudioDevice> devices = QCoro::waitFor(service.listAudioDevices());
    // The devices depend on the machine, so the test is limited to the order: no default may
    // follow a device that isn't one. An empty list passes.
    EXPECT_TRUE(std::is_sorted(devices.begin(), devices.end(), [](const auto &a, const auto &b) {
        return a.isDefault && !b.isDefault;
    }));
}

TEST(RecorderService, HostWithoutRecorderIsAMissingImplementation)
{
    engine::BinaryMessenger messenger;
    RecorderService service(messenger);
    EXPECT_TRUE(threw<app::MissingPluginException>(failureOf(service.stop())));
    EXPECT_TRUE(threw<app::MissingPluginException>(failureOf(service.listAudioDevices())));
    // As threw accepts derived classes too, this also proves that a missing handler isn't reported
    // as a kind of PlatformException, so callers can tell the two apart.
    EXPECT_FALSE(threw<app::PlatformException>(failureOf(service.stop())));
}
