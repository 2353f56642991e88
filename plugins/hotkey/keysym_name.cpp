/*
 * Looks up a key's keysym in the key table and turns it into its XKB name, and searches a
 * shortcut's modifier list.
 */
#include "plugins/hotkey/keysym_name.h"

#include "plugins/hotkey/key_table.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>

namespace pictarra::plugins {

QString keysymName(PhysicalKey key)
{
    const KeyInfo *info = keyByUsage(key.usage);
    if (!info || info->keysym == 0)
        return {};
    // Zero-filled; a result of zero or less means no name was written.
    std::array<char, 64> name {};
    if (xkb_keysym_get_name(info->keysym, name.data(), name.size()) <= 0)
        return {};
    return QString::fromLatin1(name.data());
}

bool hasModifier(const HotKey &hotKey, HotKeyModifier modifier)
{
    return std::find(hotKey.modifiers.begin(), hotKey.modifiers.end(), modifier) !=
        hotKey.modifiers.end();
}

} // namespace pictarra::plugins
