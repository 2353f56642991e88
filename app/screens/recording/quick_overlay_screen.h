#pragma once

#include "app/controls/chrome/backdrop.h"
#include "app/models/recording_settings.h"
#include "app/screens/screen.h"

#include <QImage>
#include <functional>
#include <optional>

namespace pictarra::app {

class GlassContainer;
class QuickMenu;
class QuickToggle;
class StyledText;

// The quick menu over a frozen monitor: the blurred, darkened picture with a glass panel of five
// tiles (screenshot, record the screen, record an area, the recordings folder, the recording
// settings) and a row of quick recording options. It keeps no state beyond the keyboard focus:
// every value comes from `settings`, every change leaves through `onSettingsChanged`.
class QuickOverlayScreen : public Screen, public BackdropSource
{
    Q_OBJECT
public:
    struct Inputs
    {
        std::optional<QImage> image; // the frozen monitor; none: black
        RecordingSettings settings;
        std::optional<QString> overlayHotKeyLabel;
        std::optional<QString> recordHotKeyLabel;
    };
    struct Actions
    {
        std::function<void()> onScreenshot;
        std::function<void()> onRecordScreen;
        std::function<void()> onRecordArea;
        std::function<void()> onOpenRecordings;
        std::function<void()> onOpenSettings;
        std::function<void(const RecordingSettings &)> onSettingsChanged;
        std::function<void()> onClose;
    };

    QuickOverlayScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

    // Esc closes the overlay; every other key is left to others. True when handled.
    bool handleKey(QKeyEvent *event);

    GlassContainer *panel() const { return m_panel; }

    QWidget *backdropWidget() override { return this; }
    Picture backdropPicture() override;
    void paintOverBackdrop(QPainter &painter) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void run(std::function<void()> Actions::*action);
    void change(const RecordingSettings::Changes &changes);
    void refresh();
    void placePanel();
    // The picture blurred once, at a reduced size: the blur keeps nothing finer.
    void prepareBackground();

    Inputs m_inputs;
    Actions m_actions;
    QImage m_background;
    quint64 m_backgroundVersion = 0;
    bool m_pressed = false;
    GlassContainer *m_panel = nullptr;
    StyledText *m_hint = nullptr;
    QWidget *m_recordScreenTile = nullptr;
    QuickMenu *m_resolution = nullptr;
    QuickMenu *m_fps = nullptr;
    QuickToggle *m_systemAudio = nullptr;
    QuickToggle *m_microphone = nullptr;
};

} // namespace pictarra::app
