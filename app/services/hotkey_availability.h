#pragma once

#include "plugins/hotkey/hotkey.h"

namespace pictarra::app {

// Whether this process could take the combination right now. A key the shortcut tables cannot
// name (no virtual-key code) counts as taken; otherwise the display server is asked.
bool isHotKeyFree(plugins::HotKeyProbe &probe, const plugins::HotKey &hotKey);

} // namespace pictarra::app
