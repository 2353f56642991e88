#pragma once

#include "plugins/hotkey/hotkey.h"

#include <QString>

namespace pictarra::plugins {

// The XKB name of the key's unshifted keysym ("s", "F9", "Print"): how desktops write the key of
// a shortcut in their settings. Empty for a key without one.
QString keysymName(PhysicalKey key);

// Whether the shortcut holds this modifier.
bool hasModifier(const HotKey &hotKey, HotKeyModifier modifier);

} // namespace pictarra::plugins
