/*
 * Talks to the recorder over a method channel and turns its untyped replies into typed results or
 * exceptions. Requests are built as maps, sent through one shared call coroutine, and checked
 * field by field when a reply carries data. Both ways of starting a recording meet in startWith,
 * which counts unanswered starts and compares a cancel counter before and after the wait, so a
 * cancelled recording is stopped and its file removed once the start is answered. The folder and
 * file name helpers work without the channel.
 */
#include "app/services/recorder_service.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace pictarra::app {

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// The length is passed along, so a zero byte inside the text does not cut it short.
QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

EncodableValue text(const QString &value)
{
    return EncodableValue(value.toStdString());
}

// The pointer leads into the map itself, so it is good only while the map lives and the entry
// stays. A null value counts as an absent one, which lets read fall back for both.
const EncodableValue *field(const EncodableMap &map, const char *key)
{
    const auto it = map.find(EncodableValue(key));
    return it == map.end() || it->second.isNull() ? nullptr : &it->second;
}

// The field as T, the fallback when it is absent; another kind is an error of the call.
template<class T> T read(const EncodableMap &map, const char *key, T fallback)
{
    const EncodableValue *value = field(map, key);
    if (!value) {
        return fallback;
    }
    // Integers go through asInteger, whose empty result means the value is no integer. The other
    // types must match the stored kind exactly, so a number sent for a text field ends in the
    // throw below.
    if constexpr (std::is_same_v<T, int64_t>) {
        if (const auto number = value->asInteger()) {
            return *number;
        }
    } else if (const T *typed = value->getIf<T>()) {
        return *typed;
    }
    // Reached only when the field is present with a value of the wrong kind; absent and null
    // fields have already returned the fallback.
    throw UnexpectedReplyError(std::string("The recorder answered with an unexpected \"") + key +
                               "\"");
}

} // namespace

// The base class is initialized before the members, so code and message are still intact when
// what() is built from them and are moved out only afterwards. Without a message, what() ends
// after the colon and space.
PlatformException::PlatformException(QString code, std::optional<QString> message)
    : std::runtime_error((code + QStringLiteral(": ") + message.value_or(QString())).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
{ }

RecorderService::RecorderService(engine::BinaryMessenger &messenger)
    : m_channel(messenger, "pictarra/recorder")
{ }

// Every request passes through here, so a host error becomes PlatformException and an unknown
// method MissingPluginException for all of them. Callers that get a value back know the host
// accepted the request, though the value may be null.
QCoro::Task<EncodableValue> RecorderService::call(std::string method, EncodableValue arguments)
{
    // The method name is copied rather than moved, because the exception text below still needs it
    // after the wait.
    auto pending = m_channel.invokeMethod(method, std::move(arguments));
    engine::MethodResult result = co_await pending;
    if (result.isError()) {
        std::optional<QString> message;
        if (result.errorMessage) {
            message = toQString(*result.errorMessage);
        }
        throw PlatformException(toQString(result.errorCode), message);
    }
    if (result.isNotImplemented()) {
        throw MissingPluginException("No implementation found for method " + method +
                                     " on channel pictarra/recorder");
    }
    co_return std::move(result.value);
}

// Keys and value kinds here are the contract with the host. Position and size go out as doubles,
// the numeric settings as integers, and an audio device that is not set as an empty string rather
// than a null.
EncodableMap RecorderService::startArguments(const QString &path, const QRectF &region,
                                             const RecordingSettings &settings,
                                             bool monitorAtCursor)
{
    return EncodableMap {
        { EncodableValue("monitorAtCursor"), EncodableValue(monitorAtCursor) },
        { EncodableValue("left"), EncodableValue(region.left()) },
        { EncodableValue("top"), EncodableValue(region.top()) },
        { EncodableValue("width"), EncodableValue(region.right() - region.left()) },
        { EncodableValue("height"), EncodableValue(region.bottom() - region.top()) },
        { EncodableValue("path"), text(path) },
        { EncodableValue("outputHeight"), EncodableValue::integer(settings.outputHeight()) },
        { EncodableValue("fps"), EncodableValue::integer(settings.fps()) },
        { EncodableValue("codec"), text(settings.codec()) },
        { EncodableValue("rateControl"), text(settings.rateControl()) },
        { EncodableValue("bitrateKbps"), EncodableValue::integer(settings.bitrateKbps()) },
        { EncodableValue("quality"), EncodableValue::integer(settings.quality()) },
        { EncodableValue("keyframeSeconds"), EncodableValue::integer(settings.keyframeSeconds()) },
        { EncodableValue("cursor"), EncodableValue(settings.cursor()) },
        { EncodableValue("systemAudio"), EncodableValue(settings.systemAudio()) },
        { EncodableValue("systemAudioDevice"),
          text(settings.systemAudioDevice().value_or(QString())) },
        { EncodableValue("microphone"), EncodableValue(settings.microphone()) },
        { EncodableValue("microphoneDevice"),
          text(settings.microphoneDevice().value_or(QString())) },
    };
}

// A null reply is accepted and gives a default RecordingInfo. In a map, a missing width or height
// reads as 0 and a missing codec as empty text, while a field of the wrong kind throws.
RecordingInfo RecorderService::recordingInfoFromReply(const EncodableValue &reply)
{
    if (reply.isNull()) {
        return {};
    }
    const auto *map = reply.getIf<EncodableMap>();
    if (!map) {
        throw UnexpectedReplyError("The recorder's answer to start is not a map");
    }
    RecordingInfo info;
    info.width = int(read<int64_t>(*map, "width", 0));
    info.height = int(read<int64_t>(*map, "height", 0));
    info.codec = toQString(read<std::string>(*map, "codec", std::string()));
    return info;
}

// Null means no devices. One element that is not a map rejects the whole list, whereas a map with
// missing fields is kept, as "Unknown device" if it has no name.
QList<AudioDevice> RecorderService::audioDevicesFromReply(const EncodableValue &reply)
{
    QList<AudioDevice> devices;
    if (reply.isNull()) {
        return devices;
    }
    const auto *list = reply.getIf<EncodableList>();
    if (!list) {
        throw UnexpectedReplyError("The recorder's device list is not a list");
    }
    for (const EncodableValue &element : *list) {
        const auto *map = element.getIf<EncodableMap>();
        if (!map) {
            throw UnexpectedReplyError("The recorder's device list holds something else than maps");
        }
        AudioDevice device;
        device.id = toQString(read<std::string>(*map, "id", std::string()));
        device.name = toQString(read<std::string>(*map, "name", std::string("Unknown device")));
        device.output = read<bool>(*map, "output", false);
        device.isDefault = read<bool>(*map, "default", false);
        devices.push_back(std::move(device));
    }
    // Only the default flag orders the list; otherwise the recorder's order stays.
    std::stable_sort(
        devices.begin(), devices.end(),
        [](const AudioDevice &a, const AudioDevice &b) { return a.isDefault && !b.isDefault; });
    // For devices A, B and C with only B flagged as default, the result is B, A, C.
    return devices;
}

QCoro::Task<RecordingInfo> RecorderService::start(QString path, QRectF region,
                                                  RecordingSettings settings)
{
    auto started = startWith(path, startArguments(path, region, settings));
    co_return co_await started;
}

QCoro::Task<RecordingInfo> RecorderService::startMonitorAtCursor(QString path,
                                                                 RecordingSettings settings)
{
    // The empty rectangle sends left, top, width and height as 0; the true flag is what asks for
    // the monitor under the pointer.
    auto started = startWith(path, startArguments(path, QRectF(), settings, true));
    co_return co_await started;
}

// Parameters are taken by value so that they live in the coroutine while it waits; path is needed
// again after the reply to remove the file.
QCoro::Task<RecordingInfo> RecorderService::startWith(QString path, EncodableMap arguments)
{
    // Remembers the cancel counter as it stands at the start. If it is 2 here and the user cancels
    // during the wait, it is 3 afterwards and the difference marks this start as abandoned. A
    // start made after that cancel remembers 3 and is unaffected.
    const quint64 abandonedBefore = m_abandoned;
    ++m_pendingStarts;
    EncodableValue reply;
    try {
        auto pending = call("start", EncodableValue(std::move(arguments)));
        reply = co_await pending;
    } catch (...) {
        // A failed start must leave the count as well, or startPending would stay true for good.
        // Nothing was started in this case, so even an abandoned start sends no stop and just
        // passes the error on.
        --m_pendingStarts;
        throw;
    }
    // Lowered before the cancel check, so this start no longer counts as pending while the stop
    // below is awaited.
    --m_pendingStarts;
    if (m_abandoned != abandonedBefore) {
        // Nobody waits for this recording any more: it must not run on unseen, nor leave a
        // file the user never asked to keep.
        // A stop this early may find no frame to keep; that is what the user asked for.
        try {
            // The file is removed only after the stop has been answered, and an error from the
            // stop is swallowed so that the removal still happens.
            auto stopping = stop();
            co_await stopping;
        } catch (...) {
        }
        QFile::remove(path);
    }
    // An abandoned start returns its info like any other, so the caller has to remember the cancel
    // itself. The reply is read last, so a malformed one cannot keep an abandoned recording from
    // being stopped.
    co_return recordingInfoFromReply(reply);
}

// One increment reaches every waiting start, since each compares the counter with its own earlier
// copy. With nothing pending the counter stays put.
void RecorderService::abandonPendingStart()
{
    if (m_pendingStarts > 0)
        ++m_abandoned;
}

QCoro::Task<> RecorderService::stop()
{
    auto pending = call("stop", EncodableValue());
    co_await pending;
}

QCoro::Task<> RecorderService::pause()
{
    auto pending = call("pause", EncodableValue());
    co_await pending;
}

QCoro::Task<> RecorderService::resume()
{
    auto pending = call("resume", EncodableValue());
    co_await pending;
}

QCoro::Task<> RecorderService::setOverlay(std::optional<engine::ByteList> rgba, int width,
                                          int height)
{
    // Built by moving: an initializer list would copy the picture's bytes.
    EncodableMap arguments;
    // Without a picture the key is still sent, with a null value.
    arguments.emplace(EncodableValue("rgba"), rgba ? EncodableValue(std::move(*rgba)) : EncodableValue());
    arguments.emplace(EncodableValue("width"), EncodableValue::integer(width));
    arguments.emplace(EncodableValue("height"), EncodableValue::integer(height));
    auto pending = call("setOverlay", EncodableValue(std::move(arguments)));
    co_await pending;
}

QCoro::Task<> RecorderService::setClickThrough(bool enabled, bool captureAll, QList<QRectF> rects)
{
    // Rectangles are flattened to four numbers each, in the order left, top, width, height. One at
    // (10, 20) measuring 30 by 40 becomes 10, 20, 30, 40, so the list length is four times the
    // number of rectangles.
    EncodableList flat;
    flat.reserve(size_t(rects.size()) * 4);
    for (const QRectF &rect : rects) {
        flat.emplace_back(rect.left());
        flat.emplace_back(rect.top());
        flat.emplace_back(rect.right() - rect.left());
        flat.emplace_back(rect.bottom() - rect.top());
    }
    auto pending = call("setClickThrough",
                        EncodableMap {
                            { EncodableValue("enabled"), EncodableValue(enabled) },
                            { EncodableValue("captureAll"), EncodableValue(captureAll) },
                            { EncodableValue("rects"), EncodableValue(std::move(flat)) },
                        });
    co_await pending;
}

QCoro::Task<QList<AudioDevice>> RecorderService::listAudioDevices()
{
    auto pending = call("listAudioDevices", EncodableValue());
    const EncodableValue reply = co_await pending;
    co_return audioDevicesFromReply(reply);
}

QString RecorderService::folderFor(const RecordingSettings &settings)
{
    // Tests whether a folder is set, not whether it has text, so an empty one is returned as it
    // is.
    if (settings.folder()) {
        return *settings.folder();
    }
    // An unset and an empty HOME look the same here, and both lead to the temporary folder.
    if (qEnvironmentVariable("HOME").isEmpty()) {
        return QDir::tempPath() + QStringLiteral("/Videos/Pictarra");
    }
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) +
        QStringLiteral("/Pictarra");
}

// For 5 March 2024, 07:08:09, the name is "Pictarra 2024-03-05 07-08-09.mp4". The arg calls apply
// only to the date template, so a "%1" in the folder name is left alone. Two calls within the same
// second give the same path.
QString RecorderService::recordingPath(const QString &folder, const QDateTime &localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    return folder + QStringLiteral("/Pictarra ") + QString::number(date.year()) + QLatin1Char('-') +
        QStringLiteral("%1-%2 %3-%4-%5")
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0'))
            .arg(time.hour(), 2, 10, QLatin1Char('0'))
            .arg(time.minute(), 2, 10, QLatin1Char('0'))
            .arg(time.second(), 2, 10, QLatin1Char('0')) +
        QStringLiteral(".mp4");
}

// Makes the folder but not the file. mkpath also succeeds when the folder is already there.
QCoro::Task<QString> RecorderService::newRecordingPath(RecordingSettings settings)
{
    const QString folder = folderFor(settings);
    // An empty folder names no folder to make: the file goes to the root folder.
    if (!folder.isEmpty() && !QDir().mkpath(folder)) {
        throw std::runtime_error("Couldn't create the folder " + folder.toStdString());
    }
    co_return recordingPath(folder, QDateTime::currentDateTime());
}

} // namespace pictarra::app
