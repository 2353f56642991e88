// Whole-program benchmark, measured from outside the program the way a user meets it: the time
// from the capture shortcut (pressed through XTest) until a window of WM_CLASS "pictarra"
// covers the monitor and shows the frozen picture, and the program's resident memory.
//
//   e2e_shortcut_bench <pictarra executable> [runs]
//
// Runs on an X desktop with a window manager and a tray (scripts/test-desktop.sh). Nothing here
// uses the program's code, so another screenshot tool can be measured the same way.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect &) const = default;
};

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(200us);
    }
    return condition();
}

class Display
{
public:
    Display()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn)) {
            std::fprintf(stderr, "cannot connect to $DISPLAY\n");
            std::exit(2);
        }
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        m_symbols = xcb_key_symbols_alloc(m_conn);
    }
    ~Display()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_conn);
    }

    xcb_connection_t *conn() const { return m_conn; }
    xcb_window_t root() const { return m_screen->root; }
    Rect screen() const { return { 0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels }; }

    xcb_atom_t atom(const char *name)
    {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::string wmClassInstance(xcb_window_t w)
    {
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
            nullptr));
        if (!r)
            return {};
        const char *data = static_cast<const char *>(xcb_get_property_value(r.get()));
        const int length = xcb_get_property_value_length(r.get());
        return std::string(data, strnlen(data, static_cast<size_t>(length)));
    }

    std::vector<xcb_window_t> clients()
    {
        static const xcb_atom_t list = atom("_NET_CLIENT_LIST");
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, root(), list, XCB_ATOM_WINDOW, 0, 4096), nullptr));
        if (!r)
            return {};
        const auto *first = static_cast<const xcb_window_t *>(xcb_get_property_value(r.get()));
        return std::vector<xcb_window_t>(
            first, first + xcb_get_property_value_length(r.get()) / sizeof(xcb_window_t));
    }

    std::vector<xcb_window_t> children(xcb_window_t w)
    {
        Reply<xcb_query_tree_reply_t> t(
            xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
        if (!t)
            return {};
        const xcb_window_t *first = xcb_query_tree_children(t.get());
        return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(t.get()));
    }

    bool viewable(xcb_window_t w)
    {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    Rect geometry(xcb_window_t w)
    {
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr));
        Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
            m_conn, xcb_translate_coordinates(m_conn, w, root(), 0, 0), nullptr));
        if (!g || !t)
            return {};
        return { t->dst_x, t->dst_y, g->width, g->height };
    }

    // Root pixels as 0xRRGGBB.
    std::vector<uint32_t> grab(const Rect &r)
    {
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            m_conn,
            xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), static_cast<int16_t>(r.x),
                          static_cast<int16_t>(r.y), static_cast<uint16_t>(r.width),
                          static_cast<uint16_t>(r.height), ~0u),
            nullptr));
        std::vector<uint32_t> pixels;
        if (!image)
            return pixels;
        const size_t count = static_cast<size_t>(r.width) * r.height;
        if (static_cast<size_t>(xcb_get_image_data_length(image.get())) < count * 4)
            return pixels;
        pixels.resize(count);
        std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
        for (uint32_t &p : pixels)
            p &= 0xffffffu;
        return pixels;
    }

    void pattern()
    {
        const Rect s = screen();
        const xcb_pixmap_t pixmap = xcb_generate_id(m_conn);
        xcb_create_pixmap(m_conn, 24, pixmap, root(), static_cast<uint16_t>(s.width),
                          static_cast<uint16_t>(s.height));
        const xcb_gcontext_t gc = xcb_generate_id(m_conn);
        xcb_create_gc(m_conn, gc, pixmap, 0, nullptr);
        const int rows = std::max(1, (200 * 1024) / (s.width * 4));
        std::vector<uint32_t> strip(static_cast<size_t>(s.width) * rows);
        for (int y0 = 0; y0 < s.height; y0 += rows) {
            const int n = std::min(rows, s.height - y0);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < s.width; ++x) {
                    const uint32_t yy = static_cast<uint32_t>(y0 + y), xx = uint32_t(x);
                    strip[static_cast<size_t>(y) * s.width + x] = ((xx & 0xff) << 16) |
                        ((yy & 0xff) << 8) |
                        (((xx >> 8) * 37 + (yy >> 8) * 91 + ((xx ^ yy) & 15)) & 0xff);
                }
            xcb_put_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                          static_cast<uint16_t>(s.width), static_cast<uint16_t>(n), 0,
                          static_cast<int16_t>(y0), 0, 24, static_cast<uint32_t>(n * s.width * 4),
                          reinterpret_cast<const uint8_t *>(strip.data()));
        }
        xcb_change_window_attributes(m_conn, root(), XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(m_conn, 0, root(), 0, 0, 0, 0);
        xcb_free_gc(m_conn, gc);
        xcb_free_pixmap(m_conn, pixmap);
        sync();
    }

    void sync()
    {
        Reply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }

    xcb_keycode_t keycode(xcb_keysym_t sym)
    {
        Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, sym));
        return codes ? *codes : 0;
    }

    void keys(const std::vector<xcb_keysym_t> &syms)
    {
        for (xcb_keysym_t s : syms)
            xcb_test_fake_input(m_conn, XCB_KEY_PRESS, keycode(s), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                0);
        for (auto it = syms.rbegin(); it != syms.rend(); ++it)
            xcb_test_fake_input(m_conn, XCB_KEY_RELEASE, keycode(*it), XCB_CURRENT_TIME, XCB_NONE,
                                0, 0, 0);
        xcb_flush(m_conn);
    }

    void movePointer(int x, int y)
    {
        xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        sync();
    }

    // A viewable managed window of the class with exactly this geometry.
    bool coverShown(const std::string &wmClass, const Rect &area)
    {
        for (xcb_window_t w : clients()) {
            if (wmClassInstance(w) == wmClass && viewable(w) && geometry(w) == area)
                return true;
        }
        return false;
    }

    // Whether some client holds a grab of the combination (the server refuses ours then).
    bool comboGrabbedElsewhere(uint16_t modifiers, xcb_keysym_t sym)
    {
        Reply<xcb_generic_error_t> error(
            xcb_request_check(m_conn,
                              xcb_grab_key_checked(m_conn, 1, root(), modifiers, keycode(sym),
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        if (error)
            return true;
        xcb_ungrab_key(m_conn, keycode(sym), root(), modifiers);
        sync();
        return false;
    }

    bool anyShown(const std::string &wmClass)
    {
        for (xcb_window_t w : clients())
            if (wmClassInstance(w) == wmClass && viewable(w))
                return true;
        return false;
    }

    // The program's icon inside the tray host (a child of a top-level window of the tray).
    bool trayIconOf(const std::string &wmClass)
    {
        std::vector<xcb_window_t> pending = children(root());
        while (!pending.empty()) {
            const xcb_window_t w = pending.back();
            pending.pop_back();
            if (wmClassInstance(w) == wmClass && viewable(w) && geometry(w).width < 200)
                return true;
            for (xcb_window_t c : children(w))
                pending.push_back(c);
        }
        return false;
    }

private:
    xcb_connection_t *m_conn = nullptr;
    const xcb_screen_t *m_screen = nullptr;
    xcb_key_symbols_t *m_symbols = nullptr;
};

constexpr xcb_keysym_t kControl = 0xffe3, kShift = 0xffe1, kS = 's', kEscape = 0xff1b;
const std::string kClass = "pictarra";

class Program
{
public:
    explicit Program(std::string path)
        : m_path(std::move(path))
    { }
    ~Program() { stop(); }

    bool start()
    {
        char *argv[] = { m_path.data(), nullptr };
        if (posix_spawn(&m_pid, m_path.c_str(), nullptr, nullptr, argv, environ) != 0) {
            m_pid = 0;
            return false;
        }
        return true;
    }
    pid_t pid() const { return m_pid; }
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        const bool gone = waitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 5s);
        if (!gone) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
    }
    // Resident memory in KiB from /proc/<pid>/status.
    long rssKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0)
                return std::strtol(line.c_str() + 6, nullptr, 10);
        }
        return -1;
    }

private:
    std::string m_path;
    pid_t m_pid = 0;
};

struct Sample
{
    double mapped =
        0; // ms from the key press until the cover is viewable with the monitor's geometry
    double painted = 0; // ms until the screen shows the frozen picture as well
    bool exact = false; // the whole monitor matched pixel for pixel afterwards
};

// Small patches spread over the monitor; compared while timing, the whole area afterwards.
std::vector<Rect> probePatches(const Rect &m)
{
    std::vector<Rect> patches;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            patches.push_back({ m.x + m.width * i / 4 - 16, m.y + m.height * j / 4 - 16, 32, 32 });
    return patches;
}

std::optional<Sample> measureOnce(Display &d, const Rect &monitor,
                                  std::chrono::milliseconds timeout)
{
    const std::vector<uint32_t> before = d.grab(monitor);
    const std::vector<Rect> patches = probePatches(monitor);
    std::vector<std::vector<uint32_t>> expected;
    for (const Rect &p : patches)
        expected.push_back(d.grab(p));

    const auto start = Clock::now();
    d.keys({ kControl, kShift, kS });
    auto ms = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    Sample sample;
    if (!waitFor([&] { return d.coverShown(kClass, monitor); }, timeout)) {
        std::fprintf(stderr, "no cover within %lld ms%s%s\n",
                     static_cast<long long>(timeout.count()),
                     d.anyShown(kClass) ? " (another window of the program is shown)" : "",
                     d.comboGrabbedElsewhere(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, kS)
                         ? ""
                         : " (nobody holds the shortcut)");
        return std::nullopt;
    }
    sample.mapped = ms();
    const bool painted = waitFor(
        [&] {
            for (size_t i = 0; i < patches.size(); ++i)
                if (d.grab(patches[i]) != expected[i])
                    return false;
            return true;
        },
        timeout);
    if (!painted) {
        std::fprintf(stderr, "the cover never showed the frozen picture\n");
        return std::nullopt;
    }
    sample.painted = ms();
    sample.exact = waitFor([&] { return d.grab(monitor) == before; }, 2s);
    return sample;
}

bool hide(Display &d)
{
    d.keys({ kEscape });
    return waitFor([&] { return !d.anyShown(kClass); }, 10s);
}

bool startAndWait(Display &d, Program &program)
{
    if (!program.start())
        return false;
    // Started = its icon sits in the tray; then give the start-up a moment to finish its work
    // after the icon (shortcut registration runs right after it).
    const bool ready = waitFor([&] { return d.trayIconOf(kClass); }, 20s);
    if (!ready) {
        int status = 0;
        const bool exited = waitpid(program.pid(), &status, WNOHANG) == program.pid();
        std::fprintf(stderr, "no tray icon within 20 s%s\n", exited ? " (the program exited)" : "");
        return false;
    }
    std::this_thread::sleep_for(300ms);
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char *label, const std::vector<Sample> &samples, int failures)
{
    std::vector<double> mapped, painted;
    int inexact = 0;
    for (const Sample &s : samples) {
        mapped.push_back(s.mapped);
        painted.push_back(s.painted);
        inexact += s.exact ? 0 : 1;
    }
    const auto [minIt, maxIt] = std::minmax_element(painted.begin(), painted.end());
    std::printf("%-22s n=%-3zu press->mapped median %7.1f ms   press->painted median %7.1f ms"
                "   (painted min %.1f, max %.1f)   failed %d, inexact %d\n",
                label, samples.size(), median(mapped), median(painted),
                painted.empty() ? 0.0 : *minIt, painted.empty() ? 0.0 : *maxIt, failures, inexact);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <pictarra executable> [runs]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    constexpr auto kTimeout = 5000ms;

    Display d;
    const Rect screen = d.screen();
    d.pattern();
    d.movePointer(screen.width / 2, screen.height / 2);
    std::printf("screen %dx%d, %d runs each\n", screen.width, screen.height, runs);

    // First capture after start: a new process each run.
    std::vector<Sample> first;
    int firstFailures = 0;
    for (int i = 0; i < runs; ++i) {
        Program program(path);
        if (!startAndWait(d, program)) {
            ++firstFailures;
            continue;
        }
        if (auto s = measureOnce(d, screen, kTimeout))
            first.push_back(*s);
        else
            ++firstFailures;
        program.stop();
        waitFor([&] { return !d.trayIconOf(kClass); }, 5s);
    }

    // Later captures: the cover was prepared when the previous capture closed.
    std::vector<Sample> warm;
    int warmFailures = 0;
    long rssStart = -1, rssTrimmed = -1;
    {
        Program program(path);
        if (startAndWait(d, program)) {
            std::this_thread::sleep_for(1s);
            rssStart = program.rssKiB();
            // One capture prepares the cover for the next; retried because a first capture can
            // get lost (counted above).
            bool prepared = false;
            for (int attempt = 0; attempt < 3 && !prepared; ++attempt)
                prepared = measureOnce(d, screen, kTimeout) && hide(d);
            if (prepared) {
                // Hidden for longer than the trim delay.
                std::this_thread::sleep_for(2500ms);
                rssTrimmed = program.rssKiB();
                for (int i = 0; i < runs; ++i) {
                    std::this_thread::sleep_for(150ms);
                    if (auto s = measureOnce(d, screen, kTimeout))
                        warm.push_back(*s);
                    else
                        ++warmFailures;
                    if (!hide(d))
                        break;
                }
            } else {
                ++warmFailures;
            }
        } else {
            ++warmFailures;
        }
    }

    report("first capture", first, firstFailures);
    report("prewarmed capture", warm, warmFailures);
    std::printf("resident memory: after start %.1f MiB, after capture + hide + 2 s trim %.1f MiB\n",
                rssStart / 1024.0, rssTrimmed / 1024.0);
    return first.empty() || warm.empty() ? 1 : 0;
}
