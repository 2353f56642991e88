#pragma once

#include "plugins/hotkey/desktop_shortcut_settings.h"

namespace pictarra::plugins {

// GNOME's custom shortcuts: the list of settings paths in
// org.gnome.settings-daemon.plugins.media-keys "custom-keybindings", each a relocatable
// ...media-keys.custom-keybinding with a name, a command and a binding. GNOME Settings shows
// them under Keyboard Shortcuts, where the user can change or remove ours.
class GnomeShortcutSettings final : public DesktopShortcutSettings
{
public:
    // Only on GNOME (XDG_CURRENT_DESKTOP names it), and only where its schemas are installed.
    bool canAddCustomShortcut() override;
    QString addCustomShortcut(const QString &name, const QString &command,
                              const HotKey &trigger) override;

    // The trigger in GTK's accelerator notation ("<Control><Shift>s"); empty for a key that has
    // no name there.
    static QString accelerator(const HotKey &hotKey);
};

} // namespace pictarra::plugins
