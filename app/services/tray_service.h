#pragma once

#include "plugins/hotkey/hotkey.h"
#include "plugins/tray/tray.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace pictarra::app {

// The tray icon, its tooltip and its menu; menu clicks run the actions the controller hands over.
class TrayService
{
public:
    using Action = std::function<void()>;
    struct Actions
    {
        Action about;
        Action capture;
        Action exit;
        Action help;
        Action options;
        Action signIn;
        // Offered only while a recording runs.
        Action pauseRecording;
        Action stopRecording;
    };

    TrayService(plugins::Tray &tray, QString iconPath);

    void init(Actions actions);
    void setTooltip(const QString &text);
    // While a recording runs (paused or not) the menu starts with pause or resume and stop, and
    // the tooltip says so; none puts back the menu and the tooltip last set.
    void setRecording(std::optional<bool> paused);
    void showMenu();
    void handleMenuClick(const plugins::TrayMenuItem &item);
    // The menu shows no shortcut text, so the hint changes nothing.
    void setShortcutHint(const std::optional<plugins::HotKey> &hotKey);

    // The menu as built, with the ids the tray gave each item.
    const std::vector<plugins::TrayMenuItem> &menu() const { return m_menu; }

    static std::vector<plugins::TrayMenuItem> menuLayout();
    static std::vector<plugins::TrayMenuItem> recordingMenuLayout(bool paused);

private:
    void setNormalIcon();
    void applyMenu();

    plugins::Tray &m_tray;
    QString m_iconPath;
    std::map<QString, Action> m_actions;
    std::vector<plugins::TrayMenuItem> m_menu;
    QString m_tooltip;
    std::optional<bool> m_recordingPaused;
};

} // namespace pictarra::app
