#pragma once

#include "app/models/recording_settings.h"
#include "app/screens/windows/plain_screen.h"

#include <QImage>
#include <optional>

namespace pictarra::app {

// The quick overlay with the record set-up bar (offered only in builds with recording).
class QuickOverlayScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        std::optional<QImage> image;
        RecordingSettings recording;
        std::optional<QString> overlayHotKeyLabel;
        std::optional<QString> recordHotKeyLabel;
    };
    struct Actions
    {
        std::function<void()> screenshot;
        std::function<void()> recordFullScreen;
        std::function<void()> recordArea;
        std::function<void()> openRecordingsFolder;
        std::function<void()> recordingSettings;
        std::function<void(const RecordingSettings &)> recordingSettingsChanged;
        std::function<void()> close;
    };

    QuickOverlayScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &) { }
};

} // namespace pictarra::app
