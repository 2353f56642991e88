// Holds a global key combination, the way another program's shortcut would, until it is
// stopped. Grabs Ctrl+Shift+S (or the combination given as the one argument, such as
// "ctrl+alt+r": ctrl, shift, alt and a lower-case letter) on the root window with every
// Caps Lock / Num Lock variant, prints "grabbed" once the server has accepted all of them, and
// exits 1 if any grab fails.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kS = 's';

uint16_t numLockMask(xcb_connection_t *conn, xcb_key_symbols_t *symbols)
{
    std::unique_ptr<xcb_keycode_t, FreeDeleter> numLock(
        xcb_key_symbols_get_keycode(symbols, kNumLock));
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, FreeDeleter> map(
        xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr));
    if (!numLock || !map)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->keycodes_per_modifier; ++i) {
            if (codes[modifier * map->keycodes_per_modifier + i] == *numLock)
                return static_cast<uint16_t>(1u << modifier);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    xcb_keysym_t key = kS;
    uint16_t base = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    if (argc > 1) {
        base = 0;
        const std::string combination = argv[1];
        std::size_t start = 0;
        while (start <= combination.size()) {
            const std::size_t end = std::min(combination.find('+', start), combination.size());
            const std::string part = combination.substr(start, end - start);
            if (part == "ctrl")
                base |= XCB_MOD_MASK_CONTROL;
            else if (part == "shift")
                base |= XCB_MOD_MASK_SHIFT;
            else if (part == "alt")
                base |= XCB_MOD_MASK_1;
            else if (part.size() == 1 && part[0] >= 'a' && part[0] <= 'z')
                key = xcb_keysym_t(part[0]);
            else {
                std::fprintf(stderr, "cannot read the combination %s\n", argv[1]);
                return 2;
            }
            start = end + 1;
        }
    }
    xcb_connection_t *conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(conn);
    std::unique_ptr<xcb_keycode_t, FreeDeleter> s(xcb_key_symbols_get_keycode(symbols, key));
    if (!s) {
        std::fprintf(stderr, "no keycode for the key\n");
        return 1;
    }
    const uint16_t numLock = numLockMask(conn, symbols);
    for (uint16_t extra : { uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock,
                            uint16_t(numLock | XCB_MOD_MASK_LOCK) }) {
        std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(
            xcb_request_check(conn,
                              xcb_grab_key_checked(conn, 1, root, base | extra, *s,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        if (error) {
            std::fprintf(stderr, "grab failed with X error %d\n", error->error_code);
            return 1;
        }
    }
    std::printf("grabbed\n");
    std::fflush(stdout);
    // Keep the grab until the test stops us; the server drops it with the connection.
    while (std::unique_ptr<xcb_generic_event_t, FreeDeleter> event { xcb_wait_for_event(conn) }) { }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(conn);
    return 0;
}
