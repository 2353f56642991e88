#pragma once

#include "plugins/hotkey/hotkey.h"

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace pictarra::plugins::x11 {

// The server keycode of a physical key; none when the key table has no evdev code for it.
std::optional<xcb_keycode_t> keycodeFor(PhysicalKey key);

// Core modifier bits for the stored modifier kinds; Caps Lock and Fn add nothing.
uint16_t modifierMask(const std::vector<HotKeyModifier> &modifiers);

// The modifier bit Num Lock is mapped to on this server; 0 when it is not mapped.
uint16_t numLockMask(xcb_connection_t *c);

// The modifier combinations that must all be grabbed so that a shortcut fires whatever the
// state of Caps Lock and Num Lock: plain, +Lock, +NumLock, +both (duplicates dropped).
std::vector<uint16_t> lockVariants(uint16_t modifiers, uint16_t numLock);

// Modifier bits that take part in matching a key press against a grab.
inline constexpr uint16_t kShortcutModifierBits =
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Passive grabs of one key on the root window. Grabs every lock variant with checked requests;
// `granted` lists what the server accepted, `refused` is set when any variant was refused (an
// X client already holds it).
struct KeyGrab
{
    xcb_keycode_t keycode = 0;
    std::vector<uint16_t> granted;
    bool refused = false;
};
KeyGrab grabKey(xcb_connection_t *c, xcb_window_t root, xcb_keycode_t keycode,
                const std::vector<uint16_t> &variants);
void ungrabKey(xcb_connection_t *c, xcb_window_t root, const KeyGrab &grab);

} // namespace pictarra::plugins::x11
