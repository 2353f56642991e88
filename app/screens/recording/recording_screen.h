#pragma once

#include "app/models/recording_settings.h"
#include "app/screens/windows/plain_screen.h"

#include <QCoroTask>
#include <QRectF>
#include <optional>

namespace pictarra::app {

class RecorderService;

// The running recording (offered only in builds with recording).
class RecordingScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        std::optional<QRectF> recordRect;
        RecordingSettings recording;
        // The recorder this screen starts, pauses and stops.
        RecorderService *recorder = nullptr;
    };
    struct Actions
    {
        std::function<void(const QString &path)> finished;
        std::function<void(const QString &message)> failed;
    };

    RecordingScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &) { }

    // The controller reaches the running recording through these: the shortcuts, the tray and
    // quitting stop it, pause and resume it as the screen's own buttons do.
    QCoro::Task<> stop();
    QCoro::Task<> togglePause();
    bool paused() const { return false; }
};

} // namespace pictarra::app
