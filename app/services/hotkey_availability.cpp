/*
 * Looks the key up in the table first, so an unnamed key is refused without asking the probe.
 */
#include "app/services/hotkey_availability.h"

#include "plugins/hotkey/key_table.h"

namespace pictarra::app {

bool isHotKeyFree(plugins::HotKeyProbe &probe, const plugins::HotKey &hotKey)
{
    const plugins::KeyInfo *key = plugins::keyByUsage(hotKey.key.usage);
    if (!key || key->windowsVk == 0)
        return false;
    return probe.isFree(hotKey);
}

} // namespace pictarra::app
