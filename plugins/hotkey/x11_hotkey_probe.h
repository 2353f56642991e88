#pragma once

#include "plugins/hotkey/hotkey.h"

#include <xcb/xcb.h>

namespace pictarra::plugins {

// Tries the combination on a connection of its own, so that a shortcut this program has already
// registered counts as taken, just like one held by another program, and is never released by
// the probe's clean-up.
class X11HotKeyProbe final : public HotKeyProbe
{
public:
    X11HotKeyProbe();
    ~X11HotKeyProbe() override;
    X11HotKeyProbe(const X11HotKeyProbe &) = delete;
    X11HotKeyProbe &operator=(const X11HotKeyProbe &) = delete;

    bool isFree(const HotKey &hotKey) override;

private:
    xcb_connection_t *m_connection = nullptr;
};

} // namespace pictarra::plugins
