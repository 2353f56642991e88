#pragma once

#include "app/models/recording_settings.h"
#include "app/screens/windows/plain_screen.h"

#include <QRectF>
#include <optional>

namespace pictarra::app {

// The running recording (offered only in builds with recording).
class RecordingScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        std::optional<QRectF> recordRect;
        RecordingSettings recording;
    };
    struct Actions
    {
        std::function<void(const QString &path)> finished;
        std::function<void(const QString &message)> failed;
    };

    RecordingScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &) { }
};

} // namespace pictarra::app
