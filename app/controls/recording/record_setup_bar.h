#pragma once

#include "app/controls/chrome/glass_container.h"
#include "app/models/recording_settings.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>

namespace pictarra::app {

class IconButton;
class QuickMenu;
class SetupToggle;
class RecordButton;

// The bar under the area picked for a recording: computer audio and microphone toggles, the
// resolution and frame-rate menus, "Record" and a close button. A glass panel, 476 × 52, placed
// by `position`. It keeps no state: every value shown comes from `settings`, every change leaves
// through `onSettingsChanged` as a copy with that one field replaced.
class RecordSetupBar : public GlassContainer
{
    Q_OBJECT
public:
    struct Inputs
    {
        QRectF selection; // window logical coordinates
        QSizeF screenSize;
        RecordingSettings settings;
        std::function<void(const RecordingSettings &)> onSettingsChanged;
        std::function<void()> onRecord;
        std::function<void()> onCancel;
    };

    static constexpr int kWidth = 476;
    static constexpr int kHeight = 52;

    explicit RecordSetupBar(Inputs inputs, QWidget *parent = nullptr);
    void update(Inputs inputs);

    // The bar's top-left corner: centred under the selection and kept 8 pixels inside the
    // window; above the selection when there is no room below, inside its bottom when there is
    // none above either.
    static QPointF position(const QRectF &selection, const QSizeF &screenSize);

private:
    void change(const RecordingSettings::Changes &changes);
    void refresh();

    Inputs m_inputs;
    SetupToggle *m_systemAudio;
    SetupToggle *m_microphone;
    QuickMenu *m_resolution;
    QuickMenu *m_fps;
};

} // namespace pictarra::app
