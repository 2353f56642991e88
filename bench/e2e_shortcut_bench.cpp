// Whole-program benchmark, measured from outside the program the way a user meets it: the time
// from the capture shortcut (pressed through XTest, or `flameshot gui` started) until
//   mapped   a window of at least 800x600 is shown on the root (MapNotify, or grown to that size
//            after its map),
//   drawn    the server has drawn over most of it (Damage on the root),
//   changed  a pixel away from the pointer differs from before (where the tool dims the picture;
//            a cover that shows the frozen picture unchanged never changes one),
// and the memory the program holds while it waits for the next capture (PSS), and the pages it
// faulted in for the capture.
//
//   e2e_shortcut_bench <pictarra executable> [--runs N] [--rounds N] [--gap SECONDS]
//                      [--cases first,prewarmed,apart,command] [--no-peers]
//
// Cases:
//   first      a new process each run (--runs, default 20), its first capture
//   prewarmed  captures 150 ms apart (--runs): the cover was prepared when the previous one closed
//   apart      captures --gap seconds apart (default 10, long after the 2 s memory trim) as users
//              meet them, side by side in one run with ksnip's global hotkey and `flameshot gui`
//              (unless --no-peers), the tools taking turns in rotating order, --rounds rounds
//              (default 12)
//   command    one resident Pictarra, captures --gap seconds apart, taking turns between its
//              shortcut and a second start `pictarra --capture` (--rounds each), with how long
//              that start takes to exit; goal: --capture within 1.2 x the shortcut's time
//
// Runs on an X desktop with a window manager and a tray (scripts/test-desktop.sh), which gives it
// the private XDG_CONFIG_HOME where the tools' configurations are written. Pictarra gets the
// shortcut Ctrl+Alt+S; ksnip holds Ctrl+Shift+S.
#include "bench/e2e/tools.h"
#include "bench/e2e/x_session.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bench;
using namespace std::chrono_literals;

constexpr auto kTimeout = 5000ms;
// How long after the map the benchmark waits for the drawing and for a pixel to change.
constexpr auto kSettle = 1500ms;

struct Options
{
    std::string pictarra;
    int runs = 20;
    int rounds = 12;
    int gapSeconds = 10;
    std::set<std::string> cases { "first", "prewarmed", "apart", "command" };
    bool peers = true;
};

std::optional<Options> parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue) {
            o.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--rounds" && hasValue) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--gap" && hasValue) {
            o.gapSeconds = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--cases" && hasValue) {
            o.cases.clear();
            std::stringstream list(argv[++i]);
            for (std::string c; std::getline(list, c, ',');)
                o.cases.insert(c);
        } else if (arg == "--no-peers") {
            o.peers = false;
        } else if (o.pictarra.empty() && arg.rfind("--", 0) != 0) {
            o.pictarra = arg;
        } else {
            return std::nullopt;
        }
    }
    if (o.pictarra.empty())
        return std::nullopt;
    return o;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Small patches away from the pointer, which sits in the middle: tools draw a cursor, crosshair
// or magnifier there.
std::vector<Rect> probePatches(const Rect &m)
{
    std::vector<Rect> patches;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (i != 2 || j != 2)
                patches.push_back(
                    { m.x + m.width * i / 4 - 8, m.y + m.height * j / 4 - 8, 16, 16 });
    return patches;
}

struct Sample
{
    Appearance seen;
    bool exact = true; // the monitor showed the picture pixel for pixel, evenly dimmed (Pictarra)
    long idlePssKiB = -1; // right before the trigger
    long idleOwnPssKiB = -1;
    long faults = -1; // minor page faults of the resident process during the capture
    // When the whole monitor first read back as the picture evenly dimmed (the screen is read
    // whole, so this is late by up to one read).
    std::optional<double> whole;
};

struct Series
{
    std::string label;
    std::vector<Sample> samples;
    int failures = 0;
};

class Bench
{
public:
    Bench()
        : m_watch(m_x)
        , m_screen(m_x.screen())
        , m_probes(probePatches(m_screen))
    {
        m_x.pattern();
        m_x.movePointer(m_screen.width / 2, m_screen.height / 2);
    }

    XSession &x() { return m_x; }
    const Rect &screen() const { return m_screen; }

    // One capture: trigger, wait for the cover, cancel it and wait until it is gone.
    // `checkPicture`: the cover must end up showing the screen as it was, pixel for pixel under
    // an even dim.
    std::optional<Sample> capture(Tool &tool, bool checkPicture)
    {
        Sample sample;
        sample.idlePssKiB = tool.process().pssKiB();
        sample.idleOwnPssKiB = tool.process().ownPssKiB();
        const std::vector<uint32_t> whole =
            checkPicture ? m_x.grab(m_screen) : std::vector<uint32_t>();
        const auto before = m_x.grab(m_probes);
        const long faultsBefore = tool.process().minorFaults();
        m_watch.reset();
        const auto start = tool.trigger(m_x);
        const std::optional<Appearance> seen =
            m_watch.waitForCover(start, m_probes, before, kTimeout, kSettle);
        if (!seen) {
            std::fprintf(stderr, "%s: no cover within %lld ms\n", tool.name().c_str(),
                         static_cast<long long>(kTimeout.count()));
            tool.cancel(m_x);
            return std::nullopt;
        }
        sample.seen = *seen;
        if (faultsBefore >= 0)
            sample.faults = tool.process().minorFaults() - faultsBefore;
        if (seen->geometry != m_screen)
            std::fprintf(stderr, "%s: the window shown is %dx%d+%d+%d, not the monitor\n",
                         tool.name().c_str(), seen->geometry.width, seen->geometry.height,
                         seen->geometry.x, seen->geometry.y);
        if (checkPicture) {
            const auto deadline = Clock::now() + 2s;
            std::string problem;
            while (!(sample.exact = showsPictureEvenlyDimmed(whole, m_x.grab(m_screen), problem)) &&
                   Clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            if (sample.exact)
                sample.whole = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (!sample.exact)
                std::fprintf(stderr, "%s: the cover is not the picture: %s\n", tool.name().c_str(),
                             problem.c_str());
        }
        tool.cancel(m_x);
        if (!m_watch.waitForUnmap(seen->window, 10s)) {
            std::fprintf(stderr, "%s: the cover stayed after Esc\n", tool.name().c_str());
            return std::nullopt;
        }
        return sample;
    }

private:
    // The cover shows the frozen picture at full resolution under an even dim: in every pixel,
    // each channel is one and the same rising function of that channel where it was. A picture
    // moved, scaled or redrawn by one pixel breaks that on the screen's pattern; a flat colour
    // breaks the rise. The capture hint at the top centre is left out.
    bool showsPictureEvenlyDimmed(const std::vector<uint32_t> &was,
                                  const std::vector<uint32_t> &shown, std::string &problem) const
    {
        if (shown.size() != was.size()) {
            problem = "the screen could not be read back";
            return false;
        }
        const Rect hint { m_screen.width / 2 - 320, 0, 640, 120 };
        std::array<std::array<int, 256>, 3> map;
        for (auto &channel : map)
            channel.fill(-1);
        for (int y = 0; y < m_screen.height; ++y)
            for (int x = 0; x < m_screen.width; ++x) {
                if (x >= hint.x && x < hint.x + hint.width && y < hint.height)
                    continue;
                const size_t i = static_cast<size_t>(y) * m_screen.width + x;
                for (int c = 0; c < 3; ++c) {
                    const int from = int(was[i] >> (8 * c)) & 0xff;
                    const int to = int(shown[i] >> (8 * c)) & 0xff;
                    if (map[c][from] < 0) {
                        map[c][from] = to;
                    } else if (map[c][from] != to) {
                        problem = "pixel " + std::to_string(x) + "," + std::to_string(y) +
                            " differs from others that were the same";
                        return false;
                    }
                }
            }
        for (const auto &channel : map) {
            int lowest = -1, previous = -1;
            for (const int to : channel) {
                if (to < 0)
                    continue;
                if (to < previous) {
                    problem = "the dim does not keep the order of brightness";
                    return false;
                }
                if (lowest < 0)
                    lowest = to;
                previous = to;
            }
            if (previous - lowest < 64) {
                problem = "the picture is flattened";
                return false;
            }
        }
        return true;
    }

    XSession m_x;
    ScreenWatch m_watch;
    Rect m_screen;
    std::vector<Rect> m_probes;
};

// "median" or "median (k of n)" when only k samples had the figure.
std::string figure(const std::vector<double> &values, size_t of, const char *format = "%6.1f")
{
    if (values.empty())
        return "     -";
    char text[64];
    std::snprintf(text, sizeof text, format, median(values));
    std::string result = text;
    if (values.size() < of)
        result += " (" + std::to_string(values.size()) + " of " + std::to_string(of) + ")";
    return result;
}

void report(const Series &series)
{
    std::vector<double> mapped, drawn, changed, whole, pss, ownPss, faults;
    int inexact = 0;
    for (const Sample &s : series.samples) {
        mapped.push_back(s.seen.mapped);
        if (s.seen.drawn)
            drawn.push_back(*s.seen.drawn);
        if (s.seen.changed)
            changed.push_back(*s.seen.changed);
        if (s.whole)
            whole.push_back(*s.whole);
        if (s.idlePssKiB > 0)
            pss.push_back(s.idlePssKiB / 1024.0);
        if (s.idleOwnPssKiB > 0)
            ownPss.push_back(s.idleOwnPssKiB / 1024.0);
        if (s.faults >= 0)
            faults.push_back(double(s.faults));
        inexact += s.exact ? 0 : 1;
    }
    const size_t n = series.samples.size();
    const auto [lo, hi] = std::minmax_element(mapped.begin(), mapped.end());
    std::printf("%-26s n=%-3zu mapped %s [%.1f..%.1f]  drawn %s  changed %s  whole %s ms;  PSS "
                "before %s MiB (own %s);  faults %s",
                series.label.c_str(), n, figure(mapped, n).c_str(), mapped.empty() ? 0.0 : *lo,
                mapped.empty() ? 0.0 : *hi, figure(drawn, n).c_str(), figure(changed, n).c_str(),
                figure(whole, n).c_str(),
                figure(pss, n).c_str(), figure(ownPss, n, "%.1f").c_str(),
                figure(faults, n, "%.0f").c_str());
    if (series.failures)
        std::printf(";  FAILED %d", series.failures);
    if (inexact)
        std::printf(";  NOT THE PICTURE %d", inexact);
    std::printf("\n");
    std::fflush(stdout);
}

double medianMapped(const Series &series)
{
    std::vector<double> mapped;
    for (const Sample &s : series.samples)
        mapped.push_back(s.seen.mapped);
    return median(mapped);
}

Series firstCaptures(Bench &bench, const Options &o)
{
    Series series { "first capture", {}, 0 };
    for (int i = 0; i < o.runs; ++i) {
        auto tool = makePictarra(o.pictarra);
        std::optional<Sample> s;
        if (tool->start(bench.x()))
            s = bench.capture(*tool, true);
        if (s)
            series.samples.push_back(*s);
        else
            ++series.failures;
        tool->stop();
    }
    return series;
}

Series prewarmedCaptures(Bench &bench, const Options &o)
{
    Series series { "prewarmed (150 ms apart)", {}, 0 };
    auto tool = makePictarra(o.pictarra);
    // One capture prepares the cover for the next.
    if (!tool->start(bench.x()) || !bench.capture(*tool, false)) {
        series.failures = o.runs;
        return series;
    }
    for (int i = 0; i < o.runs; ++i) {
        std::this_thread::sleep_for(150ms);
        if (auto s = bench.capture(*tool, true))
            series.samples.push_back(*s);
        else
            ++series.failures;
    }
    return series;
}

// Every tool resident at once; each capture comes `gap` after the same tool's previous one
// closed, the tools taking turns in an order that rotates every round.
std::vector<Series> apartCaptures(Bench &bench, const Options &o)
{
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(makePictarra(o.pictarra));
    if (o.peers) {
        tools.push_back(makeKsnip());
        tools.push_back(makeFlameshot());
    }
    const std::string apart = " " + std::to_string(o.gapSeconds) + " s apart";
    std::vector<Series> result;
    std::vector<Clock::time_point> lastClosed;
    std::vector<bool> usable;
    for (auto &tool : tools) {
        result.push_back({ tool->name() + apart, {}, 0 });
        // The first capture after a start is another case: not counted here.
        const bool ready = tool->start(bench.x()) && bench.capture(*tool, false).has_value();
        if (!ready)
            std::fprintf(stderr, "%s: left out of the run\n", tool->name().c_str());
        usable.push_back(ready);
        lastClosed.push_back(Clock::now());
    }
    const auto gap = std::chrono::seconds(o.gapSeconds);
    for (int round = 0; round < o.rounds; ++round) {
        for (size_t k = 0; k < tools.size(); ++k) {
            const size_t t = (k + static_cast<size_t>(round)) % tools.size();
            if (!usable[t]) {
                ++result[t].failures;
                continue;
            }
            std::this_thread::sleep_until(lastClosed[t] + gap);
            const std::optional<Sample> s = bench.capture(*tools[t], t == 0);
            lastClosed[t] = Clock::now();
            // What the closed cover hid (tray icons of the other tools) is repainted by its
            // owners in their own time: let the screen settle before the next tool's turn.
            std::this_thread::sleep_for(500ms);
            if (s)
                result[t].samples.push_back(*s);
            else
                ++result[t].failures;
        }
    }
    for (auto &tool : tools)
        tool->stop();
    return result;
}

// The shortcut and `pictarra --capture` taking turns on the same resident Pictarra, in an order
// that alternates every round.
std::vector<Series> commandCaptures(Bench &bench, const Options &o, std::vector<double> &exits,
                                    int &failedExits)
{
    auto resident = makePictarra(o.pictarra);
    auto command = makePictarraCommand(o.pictarra);
    const std::string apart = " " + std::to_string(o.gapSeconds) + " s apart";
    std::vector<Series> result { { "Pictarra shortcut" + apart, {}, 0 },
                                 { "Pictarra --capture" + apart, {}, 0 } };
    if (!resident->start(bench.x()) || !bench.capture(*resident, false)) {
        result[0].failures = result[1].failures = o.rounds;
        return result;
    }
    Tool *const triggers[] = { resident.get(), command.get() };
    auto lastClosed = Clock::now();
    for (int round = 0; round < o.rounds; ++round) {
        for (size_t k = 0; k < 2; ++k) {
            const size_t t = (k + static_cast<size_t>(round)) % 2;
            std::this_thread::sleep_until(lastClosed + std::chrono::seconds(o.gapSeconds));
            const std::optional<Sample> s = bench.capture(*triggers[t], true);
            lastClosed = Clock::now();
            if (s)
                result[t].samples.push_back(*s);
            else
                ++result[t].failures;
        }
    }
    exits = command->exitTimes();
    failedExits = command->failedExits();
    command->stop();
    resident->stop();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s <pictarra executable> [--runs N] [--rounds N] [--gap SECONDS] "
                     "[--cases first,prewarmed,apart,command] [--no-peers]\n",
                     argv[0]);
        return 2;
    }
    const Options &o = *options;
    configHome(); // refuses to run without a private configuration folder

    Bench bench;
    std::printf("screen %dx%d; medians in ms from the trigger [min..max of mapped]\n",
                bench.screen().width, bench.screen().height);
    std::fflush(stdout);
    bool ok = true;
    const auto done = [&](const Series &series) {
        report(series);
        ok = ok && !series.samples.empty() && series.failures == 0;
    };
    if (o.cases.count("first"))
        done(firstCaptures(bench, o));
    if (o.cases.count("prewarmed"))
        done(prewarmedCaptures(bench, o));
    if (o.cases.count("apart")) {
        const std::vector<Series> all = apartCaptures(bench, o);
        for (const Series &series : all)
            done(series);
        // The goals are stated against ksnip's hotkey.
        if (all.size() > 1 && !all[0].samples.empty() && !all[1].samples.empty())
            std::printf("Pictarra / ksnip, mapped: %.2f\n",
                        medianMapped(all[0]) / medianMapped(all[1]));
    }
    if (o.cases.count("command")) {
        std::vector<double> exits;
        int failedExits = 0;
        const std::vector<Series> both = commandCaptures(bench, o, exits, failedExits);
        for (const Series &series : both)
            done(series);
        std::printf("pictarra --capture exited with 0 after %s ms",
                    figure(exits, size_t(o.rounds)).c_str());
        if (failedExits)
            std::printf(";  FAILED %d", failedExits);
        std::printf("\n");
        ok = ok && failedExits == 0;
        if (!both[0].samples.empty() && !both[1].samples.empty())
            std::printf("--capture / shortcut, mapped: %.2f (goal <= 1.2)\n",
                        medianMapped(both[1]) / medianMapped(both[0]));
    }
    return ok ? 0 : 1;
}
