#pragma once
// The benchmark's own view of the X desktop: keys and pointer through XTest, root pixels, and a
// watch on the root for windows appearing and pixels being drawn. Nothing here uses the measured
// programs' code, so every tool is measured the same way.
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect &) const = default;
    long long area() const { return static_cast<long long>(width) * height; }
};

double msSince(Clock::time_point start);

// Keysyms the benchmark presses.
namespace keysym {
constexpr xcb_keysym_t control = 0xffe3, shift = 0xffe1, alt = 0xffe9, escape = 0xff1b, s = 's';
}

class XSession
{
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    xcb_connection_t *conn() const { return m_conn; }
    xcb_window_t root() const { return m_screen->root; }
    Rect screen() const;

    xcb_atom_t atom(const char *name);
    std::string wmClassInstance(xcb_window_t w);
    std::vector<xcb_window_t> clients();
    std::vector<xcb_window_t> children(xcb_window_t w);
    bool viewable(xcb_window_t w);
    // Position on the root and size; none when the window is gone.
    std::optional<Rect> geometry(xcb_window_t w);
    // A window of the class that is shown (managed, or directly on the root).
    std::optional<xcb_window_t> shownWindowOf(const std::string &wmClass);
    bool anyShown(const std::string &wmClass) { return shownWindowOf(wmClass).has_value(); }
    // The program's icon inside the tray host.
    bool trayIconOf(const std::string &wmClass);

    // Root pixels as 0xRRGGBB; several areas in one round trip.
    std::vector<uint32_t> grab(const Rect &r);
    std::vector<std::vector<uint32_t>> grab(const std::vector<Rect> &areas);
    // Fills the root background with a busy, non-repeating pattern.
    void pattern();
    void sync();

    // Presses the keys in order and releases them in reverse, through XTest.
    void keys(const std::vector<xcb_keysym_t> &syms);
    void movePointer(int x, int y);
    // Whether another client holds a passive grab of the combination.
    bool comboGrabbedElsewhere(uint16_t modifiers, xcb_keysym_t sym);

private:
    xcb_keycode_t keycode(xcb_keysym_t sym);

    xcb_connection_t *m_conn = nullptr;
    const xcb_screen_t *m_screen = nullptr;
    xcb_key_symbols_t *m_symbols = nullptr;
};

// What appeared on the screen after a trigger, in ms from the trigger.
struct Appearance
{
    xcb_window_t window = 0; // the top-level window on the root (a window manager's frame)
    Rect geometry;
    double mapped = 0; // MapNotify of the window on the root
    std::optional<double> drawn; // the server drew most of the window's area
    std::optional<double> changed; // a probed pixel away from the pointer changed
};

// Watches the root on a connection of its own: windows mapped on it (SubstructureNotify) and
// pixels drawn anywhere on the screen (Damage on the root, which the server reports for
// drawing into every window while nothing composites).
class ScreenWatch
{
public:
    explicit ScreenWatch(XSession &session);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch &) = delete;
    ScreenWatch &operator=(const ScreenWatch &) = delete;

    // Forgets what happened so far; call right before the trigger.
    void reset();
    // Waits for a window of at least 800x600 to be shown on the root (mapped at that size, or
    // mapped first and grown to it), then for it to be drawn
    // and for a probe pixel to change (each until `settle` after the map). None when no such
    // window appears within `timeout`.
    std::optional<Appearance> waitForCover(Clock::time_point start, const std::vector<Rect> &probes,
                                           const std::vector<std::vector<uint32_t>> &before,
                                           std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds settle);
    // Waits until the window is unmapped or gone.
    bool waitForUnmap(xcb_window_t window, std::chrono::milliseconds timeout);

private:
    struct Event
    {
        enum Kind { map, unmap, configure, damage } kind;
        xcb_window_t window;
        Rect area; // configure: the window's new size; damage: the area drawn
        Clock::time_point at;
    };
    // Reads what the server sent, waiting at most `wait` for the first event.
    void pump(std::chrono::microseconds wait);

    XSession &m_session;
    xcb_connection_t *m_conn = nullptr;
    uint8_t m_damageEvent = 0;
    xcb_damage_damage_t m_damage = 0;
    std::vector<Event> m_events;
    // Sizes of the root's children as of the events read so far.
    std::map<xcb_window_t, Rect> m_sizes;
};

} // namespace bench
