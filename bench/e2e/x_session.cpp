/*
 * Finds windows, reads pixels, paints a known background and fakes input on an X11 screen through
 * XCB, and times how a large window appears. XSession sends requests and waits for their replies,
 * while ScreenWatch opens a second connection that receives window and damage events. For a
 * measurement, grab the probe areas, call ScreenWatch::reset(), trigger the capture, then call
 * waitForCover() with the same areas and pixels. pump() turns X events into a time-stamped list,
 * which waitForCover() reads by index while it compares fresh pixels with the old ones.
 */
#include "bench/e2e/x_session.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <set>
#include <thread>

namespace bench {

using namespace std::chrono_literals;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

XSession::XSession()
{
    // The first null selects $DISPLAY. xcb_connect returns a connection object even on failure, so
    // the error has to be asked for separately.
    m_conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_conn)) {
        std::fprintf(stderr, "cannot connect to $DISPLAY\n");
        std::exit(2);
    }
    // Points into setup data that belongs to the connection, so it is valid only until
    // xcb_disconnect. The first screen is used.
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    m_symbols = xcb_key_symbols_alloc(m_conn);
}

XSession::~XSession()
{
    xcb_key_symbols_free(m_symbols);
    xcb_disconnect(m_conn);
}

Rect XSession::screen() const
{
    return { 0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels };
}

xcb_atom_t XSession::atom(const char *name)
{
    // The 0 means "not only if it exists": the server creates an unknown name, so XCB_ATOM_NONE
    // comes back only when the request fails.
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        m_conn, xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// WM_CLASS holds two strings, instance then class, each ended by a null byte. For
// "flameshot\0Flameshot\0" the result is "flameshot". The limit of 64 counts 4-byte units, so up
// to 256 bytes are read.
std::string XSession::wmClassInstance(xcb_window_t w)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
        nullptr));
    if (!r)
        return {};
    const char *data = static_cast<const char *>(xcb_get_property_value(r.get()));
    const int length = xcb_get_property_value_length(r.get());
    // The length bounds the search, as the property need not contain a null byte. An absent
    // property has length 0 and gives an empty string.
    return std::string(data, strnlen(data, static_cast<size_t>(length)));
}

std::vector<xcb_window_t> XSession::clients()
{
    // Asked for once: an atom keeps its value for as long as the server runs.
    static const xcb_atom_t list = atom("_NET_CLIENT_LIST");
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, root(), list, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    if (!r)
        return {};
    const auto *first = static_cast<const xcb_window_t *>(xcb_get_property_value(r.get()));
    // The value length is in bytes, so it is divided by the size of a window id: 12 bytes are 3
    // windows.
    return std::vector<xcb_window_t>(
        first, first + xcb_get_property_value_length(r.get()) / sizeof(xcb_window_t));
}

std::vector<xcb_window_t> XSession::children(xcb_window_t w)
{
    Reply<xcb_query_tree_reply_t> t(
        xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
    if (!t)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(t.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(t.get()));
}

// Viewable means that the window and all its ancestors are mapped. A destroyed window gives no
// reply and counts as not viewable, which waitForUnmap() relies on.
bool XSession::viewable(xcb_window_t w)
{
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A window's own x and y are relative to its parent, which may be a window manager's frame. The
// position therefore comes from translating its corner (0, 0) to the root. The window may vanish
// between the two requests, so both replies are checked.
std::optional<Rect> XSession::geometry(xcb_window_t w)
{
    Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        m_conn, xcb_translate_coordinates(m_conn, w, root(), 0, 0), nullptr));
    if (!g || !t)
        return std::nullopt;
    return Rect { t->dst_x, t->dst_y, g->width, g->height };
}

// Searches the window manager's list and then the root's children. A managed window may sit inside
// a frame and so not be a child of the root, while an override-redirect window is not in the list.
// Windows of 1 pixel in either direction are passed over.
std::optional<xcb_window_t> XSession::shownWindowOf(const std::string &wmClass)
{
    std::vector<xcb_window_t> candidates = clients();
    const std::vector<xcb_window_t> top = children(root());
    candidates.insert(candidates.end(), top.begin(), top.end());
    for (xcb_window_t w : candidates) {
        if (wmClassInstance(w) == wmClass && viewable(w)) {
            const std::optional<Rect> g = geometry(w);
            if (g && g->width > 1 && g->height > 1)
                return w;
        }
    }
    return std::nullopt;
}

// Walks the whole window tree with a stack, because a docked icon is a descendant of the tray's
// window and not of the root directly. The width limit tells an icon from a larger window of the
// same program.
bool XSession::trayIconOf(const std::string &wmClass)
{
    std::vector<xcb_window_t> pending = children(root());
    while (!pending.empty()) {
        const xcb_window_t w = pending.back();
        pending.pop_back();
        if (wmClassInstance(w) == wmClass && viewable(w)) {
            const std::optional<Rect> g = geometry(w);
            if (g && g->width < 200)
                return true;
        }
        for (xcb_window_t c : children(w))
            pending.push_back(c);
    }
    return false;
}

std::vector<uint32_t> XSession::grab(const Rect &r)
{
    return grab(std::vector<Rect> { r }).front();
}

// Sends every request before it waits for the first reply, so that several areas cost about one
// round trip and are read close together in time. The result has one entry per area in the same
// order; an entry is empty when its image could not be read.
std::vector<std::vector<uint32_t>> XSession::grab(const std::vector<Rect> &areas)
{
    std::vector<xcb_get_image_cookie_t> cookies;
    for (const Rect &r : areas)
        cookies.push_back(xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, root(),
                                        static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                                        static_cast<uint16_t>(r.width),
                                        static_cast<uint16_t>(r.height), ~0u));
    std::vector<std::vector<uint32_t>> result;
    for (size_t i = 0; i < areas.size(); ++i) {
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(m_conn, cookies[i], nullptr));
        std::vector<uint32_t> &pixels = result.emplace_back();
        const size_t count = static_cast<size_t>(areas[i].area());
        // Pixels are taken as 4 bytes each: a 10 x 10 area needs 400 bytes. A shorter reply leaves
        // the entry empty instead of reading past its end.
        if (!image || static_cast<size_t>(xcb_get_image_data_length(image.get())) < count * 4)
            continue;
        pixels.resize(count);
        std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
        // The top byte is padding at depth 24 and carries no colour, so it is cleared to keep it
        // out of comparisons.
        for (uint32_t &p : pixels)
            p &= 0xffffffu;
    }
    return result;
}

// Gives the root window a background whose pixels depend on their position, so that shifted or
// covered content shows up in a comparison. The pixmap has depth 24, which must match the root's
// depth.
void XSession::pattern()
{
    const Rect s = screen();
    const xcb_pixmap_t pixmap = xcb_generate_id(m_conn);
    xcb_create_pixmap(m_conn, 24, pixmap, root(), static_cast<uint16_t>(s.width),
                      static_cast<uint16_t>(s.height));
    const xcb_gcontext_t gc = xcb_generate_id(m_conn);
    xcb_create_gc(m_conn, gc, pixmap, 0, nullptr);
    // Keeps each upload near 200 KiB, below the 256 KiB limit of a plain X request. At 1920 pixels
    // wide a row is 7680 bytes, giving 26 rows; a height of 1080 then takes 42 uploads, the last
    // with 14 rows.
    const int rows = std::max(1, (200 * 1024) / (s.width * 4));
    std::vector<uint32_t> strip(static_cast<size_t>(s.width) * rows);
    for (int y0 = 0; y0 < s.height; y0 += rows) {
        const int n = std::min(rows, s.height - y0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < s.width; ++x) {
                const uint32_t yy = static_cast<uint32_t>(y0 + y), xx = uint32_t(x);
                // The low bytes of x and y repeat every 256 pixels, so the last byte mixes in
                // their higher bits. For x = 300, y = 10 the three bytes are 44, 10 and 37 + 0 + 6
                // = 43, which makes 0x2c0a2b.
                strip[static_cast<size_t>(y) * s.width + x] = ((xx & 0xff) << 16) |
                    ((yy & 0xff) << 8) |
                    (((xx >> 8) * 37 + (yy >> 8) * 91 + ((xx ^ yy) & 15)) & 0xff);
            }
        xcb_put_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(s.width),
                      static_cast<uint16_t>(n), 0, static_cast<int16_t>(y0), 0, 24,
                      static_cast<uint32_t>(n * s.width * 4),
                      reinterpret_cast<const uint8_t *>(strip.data()));
    }
    xcb_change_window_attributes(m_conn, root(), XCB_CW_BACK_PIXMAP, &pixmap);
    // A width and height of 0 reach to the window's far edges, so the whole root is repainted with
    // the new background.
    xcb_clear_area(m_conn, 0, root(), 0, 0, 0, 0);
    xcb_free_gc(m_conn, gc);
    // Only the id is given up here; the server keeps the pixels while the root uses them as its
    // background.
    xcb_free_pixmap(m_conn, pixmap);
    sync();
}

// The server handles a connection's requests in order, so the reply to this small one shows that
// the earlier ones have been processed. The focus itself is not used.
void XSession::sync()
{
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

xcb_keycode_t XSession::keycode(xcb_keysym_t sym)
{
    // The list may hold several key codes for one symbol; the first is taken. No match gives 0.
    Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, sym));
    return codes ? *codes : 0;
}

// Presses in the given order and releases in reverse, so modifiers listed first are held around
// the last key: Control, Alt, S down, then S, Alt, Control up. The requests are flushed without
// waiting for the server to handle them.
void XSession::keys(const std::vector<xcb_keysym_t> &syms)
{
    for (xcb_keysym_t s : syms)
        xcb_test_fake_input(m_conn, XCB_KEY_PRESS, keycode(s), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = syms.rbegin(); it != syms.rend(); ++it)
        xcb_test_fake_input(m_conn, XCB_KEY_RELEASE, keycode(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
    xcb_flush(m_conn);
}

void XSession::movePointer(int x, int y)
{
    // The detail 0 makes the coordinates absolute on the root, not relative to the pointer.
    xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    sync();
}

// Tests by trying to take the combination: the server refuses a grab that another client already
// holds. When the attempt succeeds, this connection owns the shortcut for a moment, so a program
// that registers it just then would be refused.
bool XSession::comboGrabbedElsewhere(uint16_t modifiers, xcb_keysym_t sym)
{
    Reply<xcb_generic_error_t> error(
        xcb_request_check(m_conn,
                          xcb_grab_key_checked(m_conn, 1, root(), modifiers, keycode(sym),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    if (error)
        return true;
    xcb_ungrab_key(m_conn, keycode(sym), root(), modifiers);
    // Waits until the release has taken effect, so the combination is free again on return.
    sync();
    return false;
}

ScreenWatch::ScreenWatch(XSession &session)
    : m_session(session)
{
    m_conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_conn)) {
        std::fprintf(stderr, "cannot connect to $DISPLAY\n");
        std::exit(2);
    }
    const xcb_window_t root = session.root();
    // Reports creation, mapping, moving, unmapping and destruction of the root's direct children.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_conn, root, XCB_CW_EVENT_MASK, &mask);
    // The returned data belongs to the connection and must not be freed. Without the extension
    // m_damage and m_damageEvent are not set here, and no damage is recorded.
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
    if (damage && damage->present) {
        // The Damage extension expects the version exchange before its other requests.
        Reply<xcb_damage_query_version_reply_t>(xcb_damage_query_version_reply(
            m_conn, xcb_damage_query_version(m_conn, 1, 1), nullptr));
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        m_damage = xcb_generate_id(m_conn);
        // Raw rectangles report each drawing operation, also where the area was damaged before, so
        // waitForCover() can add them up.
        xcb_damage_create(m_conn, m_damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }
    // A round trip, so that the event selections are active on the server before anything is
    // triggered.
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

ScreenWatch::~ScreenWatch()
{
    if (m_damage)
        xcb_damage_destroy(m_conn, m_damage);
    xcb_disconnect(m_conn);
}

// Waits only when nothing is queued, then drains all that is there. The library may already have
// read events from the socket while it waited for a reply, and poll() alone would not see those.
void ScreenWatch::pump(std::chrono::microseconds wait)
{
    pollfd fd { xcb_get_file_descriptor(m_conn), POLLIN, 0 };
    xcb_generic_event_t *event = xcb_poll_for_queued_event(m_conn);
    if (!event) {
        // Rounds up to whole milliseconds: 1 µs becomes 1 ms and 1500 µs become 2 ms, while 0
        // stays 0 and does not block. Rounding down would turn short waits into a busy loop.
        const int timeout = static_cast<int>((wait.count() + 999) / 1000);
        if (poll(&fd, 1, timeout) > 0)
            event = xcb_poll_for_event(m_conn);
    }
    for (; event; event = xcb_poll_for_event(m_conn)) {
        // This is the time of reading, not of the server's action, so times are only as fine as
        // the calls to pump() are frequent.
        const auto at = Clock::now();
        // The top bit marks events sent by another client and is masked off to leave the type.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            m_events.push_back({ Event::map, e->window, {}, at });
        } else if (type == XCB_CREATE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent == m_session.root())
                m_events.push_back(
                    { Event::configure, e->window, { e->x, e->y, e->width, e->height }, at });
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            m_events.push_back(
                { Event::configure, e->window, { e->x, e->y, e->width, e->height }, at });
        } else if (type == XCB_UNMAP_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            m_events.push_back({ Event::unmap, e->window, {}, at });
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
            m_events.push_back({ Event::unmap, e->window, {}, at });
        } else if (m_damageEvent && type == m_damageEvent) {
            const auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            m_events.push_back(
                { Event::damage, 0, { e->area.x, e->area.y, e->area.width, e->area.height }, at });
        }
        std::free(event);
    }
}

// Call before each trigger. It drops old events and then records the sizes of existing windows,
// because a program may reuse a hidden window and map it with no new size event. Windows already
// mapped are not noted as such, so they cannot be taken for a cover unless they are mapped again.
void ScreenWatch::reset()
{
    pump(0us);
    m_events.clear();
    m_sizes.clear();
    for (xcb_window_t w : m_session.children(m_session.root())) {
        if (const std::optional<Rect> g = m_session.geometry(w))
            m_sizes[w] = *g;
    }
    if (m_damage)
        xcb_damage_subtract(m_conn, m_damage, XCB_NONE, XCB_NONE);
    xcb_flush(m_conn);
}

namespace {

// Common area in pixels, 0 when the rectangles are apart or only touch. An 800 x 600 area at (0,
// 0) and a 200 x 200 one at (700, 500) share 100 x 100 = 10000.
long long overlap(const Rect &a, const Rect &b)
{
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    return right > left && bottom > top ? static_cast<long long>(right - left) * (bottom - top) : 0;
}

} // namespace

// Works in two phases: first it finds a large mapped window, then it watches for drawing and
// changed pixels. It returns nothing only when no such window comes before the timeout, which
// counts from start and not from this call. If the settle time runs out, drawn or changed stays
// unset in the result. before must hold grabs of the same probes in the same order.
std::optional<Appearance>
ScreenWatch::waitForCover(Clock::time_point start, const std::vector<Rect> &probes,
                          const std::vector<std::vector<uint32_t>> &before,
                          std::chrono::milliseconds timeout, std::chrono::milliseconds settle)
{
    const auto ms = [&](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - start).count();
    };
    // A cover is at least this large: tooltips, tray icons and pop-ups are not.
    constexpr int kMinWidth = 800, kMinHeight = 600;

    Appearance result;
    std::set<xcb_window_t> mapped;
    // Starts at the first event since reset(), so a window that appeared before this call is found
    // too.
    size_t seen = 0;
    size_t coverIndex = 0;
    const auto isCover = [&](xcb_window_t w) {
        const auto size = m_sizes.find(w);
        return mapped.count(w) && size != m_sizes.end() && size->second.width >= kMinWidth &&
            size->second.height >= kMinHeight;
    };
    const auto deadline = start + timeout;
    while (!result.window) {
        if (Clock::now() >= deadline)
            return std::nullopt;
        pump(std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()));
        for (; seen < m_events.size() && !result.window; ++seen) {
            const Event &e = m_events[seen];
            if (e.kind == Event::map)
                mapped.insert(e.window);
            else if (e.kind == Event::unmap)
                mapped.erase(e.window);
            else if (e.kind == Event::configure)
                m_sizes[e.window] = e.area;
            else
                continue;
            // Tested after a map and after a size change, as the two come in either order. A
            // window mapped at 1 x 1 and then enlarged to 1920 x 1080 counts from the enlargement,
            // and that is the time stored as mapped.
            if (isCover(e.window)) {
                result.window = e.window;
                result.geometry = m_sizes[e.window];
                result.mapped = ms(e.at);
                coverIndex = seen;
            }
        }
    }

    // Drawn: the server has drawn over most of the window since it was mapped.
    const Rect area = result.geometry;
    long long drawnArea = 0;
    // Looks again at events from the same batch that followed the cover, since its first drawing
    // may already be among them. Earlier damage belongs to other content.
    size_t damageSeen = coverIndex + 1;
    const auto settleEnd = Clock::now() + settle;
    while (Clock::now() < settleEnd && (!result.drawn || !result.changed)) {
        pump(1ms);
        for (; damageSeen < m_events.size() && !result.drawn; ++damageSeen) {
            const Event &e = m_events[damageSeen];
            if (e.kind != Event::damage)
                continue;
            drawnArea += overlap(e.area, area);
            // For a 1920 x 1080 window of 2073600 pixels, drawn is set once the summed overlaps
            // reach 1036800.
            if (drawnArea * 2 >= area.area())
                result.drawn = ms(e.at);
        }
        if (!result.changed) {
            // The change happened before the server answered and after the previous probe.
            const auto asked = Clock::now();
            if (m_session.grab(probes) != before)
                result.changed = ms(asked);
        }
    }
    return result;
}

// Asks the server about the window every 2 ms instead of reading m_events, so the recorded events
// stay as they are. A destroyed window also gives true, and a last check follows the deadline.
bool ScreenWatch::waitForUnmap(xcb_window_t window, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (!m_session.viewable(window))
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return !m_session.viewable(window);
}

} // namespace bench
