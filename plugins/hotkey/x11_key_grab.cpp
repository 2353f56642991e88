/*
 * Turns a stored shortcut into passive X11 key grabs and takes them back. The keycode comes from
 * keycodeFor; the bits from modifierMask are widened by lockVariants, using what numLockMask
 * found, and both go to grabKey. The KeyGrab it returns records what the server accepted, and
 * ungrabKey needs it to release exactly that. Nothing is kept here between calls.
 */
#include "plugins/hotkey/x11_key_grab.h"

#include "plugins/hotkey/key_table.h"
#include "plugins/x11/xcb_util.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>

namespace pictarra::plugins::x11 {

namespace {
constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;

struct KeySymbolsDeleter
{
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};
} // namespace

std::optional<xcb_keycode_t> keycodeFor(PhysicalKey key)
{
    const KeyInfo *info = keyByUsage(key.usage);
    // X keycodes lie 8 above evdev codes and must fit in 8 bits, so the highest evdev code that
    // passes is 247, giving 255.
    if (!info || info->evdev < 0 || info->evdev + 8 > 255)
        return std::nullopt;
    return static_cast<xcb_keycode_t>(info->evdev + 8);
}

uint16_t modifierMask(const std::vector<HotKeyModifier> &modifiers)
{
    uint16_t mask = 0;
    for (HotKeyModifier modifier : modifiers) {
        switch (modifier) {
        case HotKeyModifier::control:
            mask |= XCB_MOD_MASK_CONTROL;
            break;
        case HotKeyModifier::shift:
            mask |= XCB_MOD_MASK_SHIFT;
            break;
        case HotKeyModifier::alt:
            mask |= XCB_MOD_MASK_1;
            break;
        case HotKeyModifier::meta:
            mask |= XCB_MOD_MASK_4;
            break;
        case HotKeyModifier::capsLock:
        case HotKeyModifier::fn:
            break;
        }
    }
    return mask;
}

// Collects the keycodes that produce Num Lock, then returns the bit of the first modifier that
// holds one of them. Any failed step gives 0, which lockVariants takes as no extra bit.
uint16_t numLockMask(xcb_connection_t *c)
{
    if (!c)
        return 0;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(xcb_key_symbols_alloc(c));
    if (!symbols)
        return 0;
    Reply<xcb_keycode_t> numLockCodes(xcb_key_symbols_get_keycode(symbols.get(), kNumLockKeysym));
    if (!numLockCodes)
        return 0;

    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!map)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            // The map is a flat table of eight rows with perModifier codes each, unused places
            // being zero. With 2 codes per row, modifier 4 owns entries 8 and 9, and a match there
            // returns 1 << 4 = 16.
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == XCB_NO_SYMBOL)
                continue;
            for (const xcb_keycode_t *n = numLockCodes.get(); *n != XCB_NO_SYMBOL; ++n) {
                if (*n == code)
                    return static_cast<uint16_t>(1u << modifier);
            }
        }
    }
    return 0;
}

std::vector<uint16_t> lockVariants(uint16_t modifiers, uint16_t numLock)
{
    std::vector<uint16_t> variants;
    // Control (4) with Num Lock at 16 gives 4, 6, 20 and 22. With numLock 0 the last two repeat
    // the first two and are dropped.
    for (uint16_t extra : { uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock,
                            uint16_t(XCB_MOD_MASK_LOCK | numLock) }) {
        const uint16_t mask = modifiers | extra;
        if (std::find(variants.begin(), variants.end(), mask) == variants.end())
            variants.push_back(mask);
    }
    return variants;
}

KeyGrab grabKey(xcb_connection_t *c, xcb_window_t root, xcb_keycode_t keycode,
                const std::vector<uint16_t> &variants)
{
    KeyGrab grab;
    grab.keycode = keycode;
    // Send every request before waiting for any answer: one round trip for all variants.
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(variants.size());
    for (uint16_t mask : variants) {
        // The async modes keep keyboard and pointer events flowing while the grab is active.
        cookies.push_back(xcb_grab_key_checked(c, 1, root, mask, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    for (size_t i = 0; i < variants.size(); ++i) {
        // Cookies stand in the order of the variants, so index i ties an answer to its mask. A
        // refusal does not undo other grants: the caller still has to release those.
        if (succeeded(c, cookies[i]))
            grab.granted.push_back(variants[i]);
        else
            grab.refused = true;
    }
    return grab;
}

void ungrabKey(xcb_connection_t *c, xcb_window_t root, const KeyGrab &grab)
{
    for (uint16_t mask : grab.granted)
        xcb_ungrab_key(c, grab.keycode, root, mask);
    // Wait until the server has carried it out: whoever grabs the combination next may do so
    // from another connection, whose requests the server does not order after ours.
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace pictarra::plugins::x11
