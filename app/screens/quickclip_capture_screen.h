#pragma once

#include "app/models/recording_settings.h"
#include "app/screens/screen.h"

#include <QImage>
#include <QRectF>
#include <functional>
#include <optional>

namespace pictarra::app {

// The capture editor over the frozen monitor picture. For now it shows the picture edge to edge,
// pixel for pixel, and closes on Esc.
class QuickclipCaptureScreen : public Screen
{
    Q_OBJECT
public:
    struct Inputs
    {
        std::optional<QImage> image; // none: an empty black screen
        RecordingSettings recording;
    };
    struct Actions
    {
        std::function<void()> close;
        std::function<void(const QRectF &)> recordArea; // only in record mode
        std::function<void(const RecordingSettings &)> recordingSettingsChanged;
    };

    QuickclipCaptureScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Inputs m_inputs;
    Actions m_actions;
};

} // namespace pictarra::app
