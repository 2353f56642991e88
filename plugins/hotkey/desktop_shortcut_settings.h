#pragma once

#include "plugins/hotkey/hotkey.h"

#include <QString>

namespace pictarra::plugins {

// The desktop's own keyboard settings, for sessions where no program may take a global shortcut
// but the user can bind a command to a key there.
class DesktopShortcutSettings
{
public:
    virtual ~DesktopShortcutSettings() = default;
    // Whether this desktop's custom shortcuts can be added from here.
    virtual bool canAddCustomShortcut() = 0;
    // Adds a custom shortcut that runs `command` on `trigger`, or updates the one that already
    // runs it. The failure in words; empty on success.
    virtual QString addCustomShortcut(const QString &name, const QString &command,
                                      const HotKey &trigger) = 0;
};

} // namespace pictarra::plugins
