/*
 * Tells whether a key combination can still be grabbed by grabbing it on a private X connection
 * and letting go at once. The constructor opens that connection, isFree tests on it, and the
 * destructor closes it. A no also covers keys that can't be tested and a connection that is
 * missing or broken.
 */
#include "plugins/hotkey/x11_hotkey_probe.h"

#include "plugins/hotkey/key_table.h"
#include "plugins/hotkey/x11_key_grab.h"
#include "plugins/x11/xcb_util.h"

namespace pictarra::plugins {

X11HotKeyProbe::X11HotKeyProbe()
{
    // Only where Qt itself talks to an X server, and to the same display.
    if (!x11::connection())
        return;
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error must be asked for and the
    // object still disconnected.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

X11HotKeyProbe::~X11HotKeyProbe()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11HotKeyProbe::isFree(const HotKey &hotKey)
{
    const KeyInfo *info = keyByUsage(hotKey.key.usage);
    if (!info || info->windowsVk == 0)
        return false;
    const std::optional<xcb_keycode_t> keycode = x11::keycodeFor(hotKey.key);
    if (!keycode || !m_connection || xcb_connection_has_error(m_connection))
        return false;

    const xcb_window_t root = x11::rootWindow(m_connection);
    const auto variants =
        x11::lockVariants(x11::modifierMask(hotKey.modifiers), x11::numLockMask(m_connection));
    const x11::KeyGrab grab = x11::grabKey(m_connection, root, *keycode, variants);
    // A refused test may have been granted some variants; these are released too.
    x11::ungrabKey(m_connection, root, grab);
    return !grab.refused;
}

} // namespace pictarra::plugins
