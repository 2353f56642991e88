#pragma once

#include "app/models/app_settings.h"
#include "app/screens/windows/window_screen.h"

#include <QAbstractButton>
#include <QCoroTask>

#include <functional>
#include <optional>

namespace pictarra::app {

class IconButton;
class Ripple;
class ShortcutField;
class SwitchRow;

// The compact preferences: the capture shortcut and "Downscale Retina screens". Every change is
// saved at once; there is no draft.
class MacPreferencesScreen : public WindowScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        AppSettings settings;
        // Whether the session starts Pictarra, as the desktop's autostart entry says; none where
        // there is no such entry to offer.
        std::optional<bool> startAtLogin;
    };
    struct Actions
    {
        std::function<void(const AppSettings &)> onSave;
        std::function<void()> onBack;
        // Writes or removes the autostart entry at once.
        std::function<void(bool)> onStartAtLogin;
    };

    MacPreferencesScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

    // Records a new capture shortcut and saves it.
    QCoro::Task<> record();

private:
    void save(const AppSettings &settings);

    Inputs m_inputs;
    Actions m_actions;
    ShortcutField *m_field;
    IconButton *m_clear;
    SwitchRow *m_downscale;
    SwitchRow *m_startAtLogin = nullptr;
};

// The shortcut as a box to click: at least 132 wide, corners of 10, the faint fill and an
// outline border; the label in the accent colour, or "Click to record" in the muted colour.
class ShortcutField : public QAbstractButton
{
    Q_OBJECT
public:
    ShortcutField(std::function<void()> onPressed, QWidget *parent = nullptr);
    // None shows the placeholder.
    void setShortcut(const std::optional<QString> &label);
    bool showsPlaceholder() const { return !m_label; }
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<QString> m_label;
    Ripple *m_ripple;
};

} // namespace pictarra::app
