// A scene for measuring how sound and picture line up in a recording. The window shows the
// clock (CLOCK_MONOTONIC in whole milliseconds, 24 bits as a grid of black and white cells,
// redrawn every 2 ms in one request so that a grab never sees half of it) and flashes white
// while a 2 kHz beep of 100 ms plays into the default sound server's sink every 2 s. For every
// beep it prints the clock time its first sample is played, from the server's own timing:
//   beep <milliseconds, fractional>
//   recorder_av_scene X Y WIDTH HEIGHT [SINK]
// SINK: where the beeps play (default: the server's default sink).
// Prints "shown" once the window is on screen; runs until it is killed.
#include <pulse/pulseaudio.h>
#include "scene_window.h"

#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int64_t kBeepEvery = 2 * kRate; // stream frames
constexpr int64_t kBeepLength = kRate / 10;
constexpr double kBeepFrequency = 2000.0;
constexpr int kBits = 24;
constexpr int kColumns = 8;
constexpr int kCell = 40;

double NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

struct Player
{
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    int64_t written = 0; // frames
    int64_t firstBeep = kRate; // a second of silence first, while the stream settles
};

float SampleAt(const Player &player, int64_t frame)
{
    const int64_t since = frame - player.firstBeep;
    if (since < 0 || since % kBeepEvery >= kBeepLength) {
        return 0.0f;
    }
    const double t = double(since % kBeepEvery) / kRate;
    return float(0.5 * std::sin(2.0 * M_PI * kBeepFrequency * t));
}

void OnWrite(pa_stream *stream, size_t bytes, void *data)
{
    auto *player = static_cast<Player *>(data);
    std::vector<float> samples(bytes / sizeof(float));
    for (float &sample : samples) {
        sample = SampleAt(*player, player->written++);
    }
    pa_stream_write(stream, samples.data(), samples.size() * sizeof(float), nullptr, 0,
                    PA_SEEK_RELATIVE);
}

void Signal(pa_context *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

void SignalStream(pa_stream *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

bool StartPlayer(Player &player, const char *sink)
{
    player.loop = pa_threaded_mainloop_new();
    player.context = pa_context_new(pa_threaded_mainloop_get_api(player.loop), "av scene");
    pa_context_set_state_callback(player.context, &Signal, player.loop);
    if (pa_context_connect(player.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(player.loop) < 0) {
        return false;
    }
    pa_threaded_mainloop_lock(player.loop);
    while (pa_context_get_state(player.context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(player.context))) {
            pa_threaded_mainloop_unlock(player.loop);
            return false;
        }
        pa_threaded_mainloop_wait(player.loop);
    }
    const pa_sample_spec sampleFormat { PA_SAMPLE_FLOAT32LE, kRate, 1 };
    player.stream = pa_stream_new(player.context, "beeps", &sampleFormat, nullptr);
    pa_stream_set_state_callback(player.stream, &SignalStream, player.loop);
    pa_stream_set_write_callback(player.stream, &OnWrite, &player);
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    // Half a second queued in the server: a busy machine or a server that stops for a few hundred
    // milliseconds never lets the stream run dry, and a beep plays at the time printed for it.
    attributes.tlength = uint32_t(pa_usec_to_bytes(500'000, &sampleFormat));
    // Should it run dry all the same, it is not held back: a frame's play time stays where it was.
    attributes.prebuf = 0;
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(player.stream, sink, &attributes, flags, nullptr, nullptr) < 0) {
        pa_threaded_mainloop_unlock(player.loop);
        return false;
    }
    while (pa_stream_get_state(player.stream) != PA_STREAM_READY) {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(player.stream))) {
            pa_threaded_mainloop_unlock(player.loop);
            return false;
        }
        pa_threaded_mainloop_wait(player.loop);
    }
    pa_threaded_mainloop_unlock(player.loop);
    return true;
}

void SignalTiming(pa_stream *, int, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

// The clock time at which stream frame `frame` is played, or NaN while the server's timing is
// not known yet. `fresh`: asks the server for its timing first instead of extrapolating from the
// last update, which may be far off after the server was held up.
double PlayTimeMs(Player &player, int64_t frame, bool fresh)
{
    pa_threaded_mainloop_lock(player.loop);
    if (fresh) {
        if (pa_operation *update =
                pa_stream_update_timing_info(player.stream, &SignalTiming, player.loop)) {
            while (pa_operation_get_state(update) == PA_OPERATION_RUNNING) {
                pa_threaded_mainloop_wait(player.loop);
            }
            pa_operation_unref(update);
        }
    }
    pa_usec_t playing = 0;
    const int got = pa_stream_get_time(player.stream, &playing);
    const double now = NowMs();
    pa_threaded_mainloop_unlock(player.loop);
    if (got < 0) {
        return NAN;
    }
    return now + double(frame) * 1000.0 / kRate - double(playing) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [SINK]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    if (width < kColumns * kCell || height < 2 * (kBits / kColumns) * kCell) {
        std::fprintf(stderr, "the area is too small for the clock\n");
        return 2;
    }

    const SceneWindow scene = CreateSceneWindow(x, y, width, height);
    if (!scene.c) {
        return 1;
    }
    xcb_connection_t *c = scene.c;
    xcb_screen_t *screen = scene.screen;
    const xcb_window_t window = scene.window;
    // Only the clock is redrawn every time; the flash changes twice a beep.
    const int codeWidth = kColumns * kCell;
    const int codeHeight = (kBits / kColumns) * kCell;
    const xcb_pixmap_t canvas = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, canvas, window, uint16_t(codeWidth),
                      uint16_t(codeHeight));
    const xcb_gcontext_t white = xcb_generate_id(c);
    xcb_create_gc(c, white, canvas, XCB_GC_FOREGROUND, &screen->white_pixel);
    const xcb_gcontext_t black = xcb_generate_id(c);
    xcb_create_gc(c, black, canvas, XCB_GC_FOREGROUND, &screen->black_pixel);
    xcb_map_window(c, window);
    xcb_flush(c);

    Player player;
    if (!StartPlayer(player, argc > 5 ? argv[5] : nullptr)) {
        std::fprintf(stderr, "no sound server\n");
        return 1;
    }

    bool reported = false;
    bool flashShown = false;
    int64_t announced = 0; // beeps whose time was printed
    const xcb_rectangle_t code { 0, 0, uint16_t(codeWidth), uint16_t(codeHeight) };
    const xcb_rectangle_t flash { 0, int16_t(height / 2), uint16_t(width), uint16_t(height / 2) };
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == XCB_EXPOSE && !reported) {
                reported = true;
                std::printf("shown\n");
                std::fflush(stdout);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) {
            return 1;
        }
        // The play time of the next beep, taken shortly before it plays, when the server's
        // timing has the least to extrapolate.
        const int64_t nextBeep = player.firstBeep + announced * kBeepEvery;
        double beepAt = PlayTimeMs(player, nextBeep, false);
        double now = NowMs();
        if (!std::isnan(beepAt) && beepAt - now < 50.0) {
            beepAt = PlayTimeMs(player, nextBeep, true);
            now = NowMs();
        }
        if (!std::isnan(beepAt) && beepAt - now < 50.0) {
            std::printf("beep %.3f\n", beepAt);
            std::fflush(stdout);
            ++announced;
        }
        // The flash follows the beeps' play times.
        const double sinceBeep = std::isnan(beepAt) ? -1.0 : now - (beepAt - 2000.0);
        const bool flashing = announced > 0 && sinceBeep >= 0.0 && sinceBeep < 100.0;

        const auto ms = uint32_t(int64_t(now)) & ((1u << kBits) - 1);
        std::vector<xcb_rectangle_t> ones;
        for (int bit = 0; bit < kBits; ++bit) {
            if (ms >> bit & 1u) {
                ones.push_back({ int16_t((bit % kColumns) * kCell), int16_t((bit / kColumns) * kCell),
                                 uint16_t(kCell), uint16_t(kCell) });
            }
        }
        xcb_poly_fill_rectangle(c, canvas, black, 1, &code);
        xcb_poly_fill_rectangle(c, canvas, white, uint32_t(ones.size()), ones.data());
        xcb_copy_area(c, canvas, window, white, 0, 0, 0, 0, uint16_t(codeWidth),
                      uint16_t(codeHeight));
        if (flashing != flashShown) {
            flashShown = flashing;
            xcb_poly_fill_rectangle(c, window, flashing ? white : black, 1, &flash);
        }
        xcb_flush(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
