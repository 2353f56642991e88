#pragma once

#include "app/models/audio_device.h"
#include "app/models/recording_info.h"
#include "app/models/recording_settings.h"
#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>
#include <stdexcept>

namespace pictarra::app {

// An error answer of the host: its code and message, as sent.
class PlatformException : public std::runtime_error
{
public:
    PlatformException(QString code, std::optional<QString> message);
    const QString &code() const { return m_code; }
    const std::optional<QString> &message() const { return m_message; }

private:
    QString m_code;
    std::optional<QString> m_message;
};

// The host does not implement the method (or has no recorder at all).
class MissingPluginException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An answer whose shape the service cannot read (not a map, not a list of maps, a field of
// another kind).
class UnexpectedReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The application's side of the "pictarra/recorder" channel. Holds no state of its own; every
// error answer reaches the caller as an exception, uncaught here.
class RecorderService
{
public:
    explicit RecorderService(engine::BinaryMessenger &messenger);

    // Records `region` (logical pixels of the window) into `path` with the settings' options.
    QCoro::Task<RecordingInfo> start(QString path, QRectF region, RecordingSettings settings);
    // Records the whole monitor under the mouse pointer, whatever the window covers.
    QCoro::Task<RecordingInfo> startMonitorAtCursor(QString path, RecordingSettings settings);
    // The user cancelled while a start is still on its way: the recording it starts is stopped
    // as soon as the recorder answers, and its file removed. Nothing when no start is pending.
    void abandonPendingStart();
    bool startPending() const { return m_pendingStarts > 0; }
    QCoro::Task<> stop();
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    // Premultiplied RGBA, width x height; none (with 0 x 0) removes the overlay.
    QCoro::Task<> setOverlay(std::optional<engine::ByteList> rgba, int width, int height);
    // The rectangles (logical pixels) that keep taking mouse input while the window lets the
    // rest through; captureAll takes all input.
    QCoro::Task<> setClickThrough(bool enabled, bool captureAll = false, QList<QRectF> rects = {});
    // Default devices first.
    QCoro::Task<QList<AudioDevice>> listAudioDevices();

    // The settings' folder when it is set (even when empty), otherwise Pictarra in the user's
    // videos folder.
    static QString folderFor(const RecordingSettings &settings);
    // folderFor's folder, created with its parents, and "Pictarra YYYY-MM-DD hh-mm-ss.mp4" in it.
    // Throws std::runtime_error when the folder cannot be created.
    QCoro::Task<QString> newRecordingPath(RecordingSettings settings);

    // The pieces above, without the channel.
    static engine::EncodableMap startArguments(const QString &path, const QRectF &region,
                                               const RecordingSettings &settings,
                                               bool monitorAtCursor = false);
    static RecordingInfo recordingInfoFromReply(const engine::EncodableValue &reply);
    static QList<AudioDevice> audioDevicesFromReply(const engine::EncodableValue &reply);
    static QString recordingPath(const QString &folder, const QDateTime &localTime);

private:
    QCoro::Task<engine::EncodableValue> call(std::string method, engine::EncodableValue arguments);
    QCoro::Task<RecordingInfo> startWith(QString path, engine::EncodableMap arguments);

    engine::MethodChannel m_channel;
    // Starts sent and not answered yet; a cancel abandons every one of them.
    int m_pendingStarts = 0;
    quint64 m_abandoned = 0;
};

} // namespace pictarra::app
