/*
 * Converts RecordingSettings to and from JSON, makes changed copies and names output heights.
 * Reading and writing share one table that ties each JSON key to a member of Fields, so both
 * directions use the same keys. copyWith does not use that table: it lists the fields itself, and
 * a new field has to be added in both places.
 */
#include "app/models/recording_settings.h"

#include "app/models/json_fields.h"

namespace pictarra::app {

// A shortcut the user cleared is written as null and must stay cleared, so only a missing key
// brings back the default.
template<> struct JsonField<std::optional<HotKeyBinding>>
{
    static std::optional<HotKeyBinding> read(const QJsonObject &object, QLatin1StringView key,
                                             const std::optional<HotKeyBinding> &fallback)
    {
        const auto it = object.constFind(key);
        if (it == object.constEnd())
            return fallback;
        // A null value comes through here too, not through the fallback, which is what keeps a
        // cleared shortcut cleared.
        return HotKeyBinding::fromJson(*it);
    }
    static OrderedJson write(const std::optional<HotKeyBinding> &value)
    {
        return value ? value->toJson() : OrderedJson();
    }
};

// RecordingSettings names this struct as a friend, which gives it access to the private Fields,
// m_fields and the constructor taking Fields.
struct RecordingSettingsTable
{
    using Fields = RecordingSettings::Fields;
    using Rule =
        FieldRule<Fields, int, bool, QString, std::optional<QString>, std::optional<HotKeyBinding>>;

    // A field without a row here is neither saved nor loaded. Rule lists the member types a row
    // may point to, so a field of a new type must extend that list as well.
    static constexpr Rule rules[] = {
        { "outputHeight", &Fields::outputHeight },
        { "fps", &Fields::fps },
        { "codec", &Fields::codec },
        { "rateControl", &Fields::rateControl },
        { "bitrateKbps", &Fields::bitrateKbps },
        { "quality", &Fields::quality },
        { "keyframeSeconds", &Fields::keyframeSeconds },
        { "cursor", &Fields::cursor },
        { "countdown", &Fields::countdown },
        { "systemAudio", &Fields::systemAudio },
        { "systemAudioDevice", &Fields::systemAudioDevice },
        { "microphone", &Fields::microphone },
        { "microphoneDevice", &Fields::microphoneDevice },
        { "folder", &Fields::folder },
        { "hotKeyStartsFullScreen", &Fields::hotKeyStartsFullScreen },
        { "hotKeyShowsControls", &Fields::hotKeyShowsControls },
        { "overlayHotKey", &Fields::overlayHotKey },
        { "recordHotKey", &Fields::recordHotKey },
        { "pauseHotKey", &Fields::pauseHotKey },
    };

    static RecordingSettings read(const QJsonObject &object)
    {
        // Begins with the defaults from the member initializers.
        Fields fields;
        readFields(object, fields, rules);
        return RecordingSettings(std::move(fields));
    }

    static OrderedJson write(const RecordingSettings &settings)
    {
        return writeFields(settings.m_fields, rules);
    }
};

RecordingSettings::RecordingSettings() = default;

RecordingSettings RecordingSettings::fromJson(const QJsonObject &object)
{
    return RecordingSettingsTable::read(object);
}

OrderedJson RecordingSettings::toJson() const
{
    return RecordingSettingsTable::write(*this);
}

RecordingSettings RecordingSettings::copyWith(const Changes &changes) const
{
    Fields fields = m_fields;
    // Only the outer optional is unwrapped. With `.folder = std::optional<QString>()` the outer
    // one is set and the inner one empty, so folder is cleared; a plain `std::nullopt` leaves the
    // outer one empty and keeps the folder.
    auto take = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    take(fields.outputHeight, changes.outputHeight);
    take(fields.fps, changes.fps);
    take(fields.codec, changes.codec);
    take(fields.rateControl, changes.rateControl);
    take(fields.bitrateKbps, changes.bitrateKbps);
    take(fields.quality, changes.quality);
    take(fields.keyframeSeconds, changes.keyframeSeconds);
    take(fields.cursor, changes.cursor);
    take(fields.countdown, changes.countdown);
    take(fields.systemAudio, changes.systemAudio);
    take(fields.systemAudioDevice, changes.systemAudioDevice);
    take(fields.microphone, changes.microphone);
    take(fields.microphoneDevice, changes.microphoneDevice);
    take(fields.folder, changes.folder);
    take(fields.hotKeyStartsFullScreen, changes.hotKeyStartsFullScreen);
    take(fields.hotKeyShowsControls, changes.hotKeyShowsControls);
    take(fields.overlayHotKey, changes.overlayHotKey);
    take(fields.recordHotKey, changes.recordHotKey);
    take(fields.pauseHotKey, changes.pauseHotKey);
    return RecordingSettings(std::move(fields));
}

QString RecordingSettings::outputHeightLabel(int height)
{
    switch (height) {
    case 0:
        return QStringLiteral("Original");
    case 2160:
        return QStringLiteral("4K (2160p)");
    case 4320:
        return QStringLiteral("8K (4320p)");
    default:
        // Other heights are not checked against a list: 1440 gives "1440p".
        return QString::number(height) + QLatin1Char('p');
    }
}

} // namespace pictarra::app
