// Per-frame work of a recording on one core: colour conversion (ours and libswscale's general
// path), scaling 4K to 1080p, the overlay blend, the pointer, and one 10 ms pass of audio mixing.
//   build/bin/recorder_frame_bench
#include "host/recorder/audio_mixing.h"
#include "host/recorder/audio_resampler.h"
#include "host/recorder/bgrx_to_yuv.h"
#include "host/recorder/cursor_blend.h"
#include "host/recorder/ffmpeg_handles.h"
#include "host/recorder/frame_converter.h"
#include "host/recorder/overlay_layer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace pictarra::recorder;

namespace {

// The generator has a fixed seed, so every run works on the same bytes and timings can be
// compared. Each byte is the low 8 bits of one draw.
std::vector<uint8_t> noise(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    std::mt19937 random(1);
    for (auto &b : data) {
        b = uint8_t(random());
    }
    return data;
}

// Format and size must be set before av_frame_get_buffer, which reads them to lay out the planes:
// 1920x1080 gives a full-size luma plane and two 960x540 chroma planes. Alignment 0 lets FFmpeg
// choose, so a row may be longer than the width and callers pass linesize on.
AvFramePtr yuvFrame(int width, int height)
{
    AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame.get(), 0);
    return frame;
}

void ConvertOwn(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto pixels = noise(size_t(w) * h * 4);
    AvFramePtr frame = yuvFrame(w, h);
    for (auto _ : state) {
        BgrxToYuv420(pixels.data(), w * 4, w, h, frame->data[0], frame->linesize[0], frame->data[1],
                     frame->linesize[1], frame->data[2], frame->linesize[2]);
        // Counts as a use of the result, so the compiler cannot drop the work as dead.
        benchmark::DoNotOptimize(frame->data[0][0]);
    }
    // One item is one frame, so the reported items per second read as frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConvertOwn)->Args({ 1920, 1080 })->Args({ 3840, 2160 })->Unit(benchmark::kMillisecond);

void ConvertSwscale(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto pixels = noise(size_t(w) * h * 4);
    AvFramePtr frame = yuvFrame(w, h);
    // Source and target have the same size, so only the change of pixel format is timed.
    SwsContextPtr sws(sws_getContext(w, h, AV_PIX_FMT_BGR0, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr));
    const uint8_t *source[] = { pixels.data() };
    const int stride[] = { w * 4 };
    for (auto _ : state) {
        sws_scale(sws.get(), source, stride, 0, h, frame->data, frame->linesize);
        benchmark::DoNotOptimize(frame->data[0][0]);
    }
}
BENCHMARK(ConvertSwscale)->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);

void Scale4KTo1080p(benchmark::State &state)
{
    const auto pixels = noise(size_t(3840) * 2160 * 4);
    AvFramePtr frame = yuvFrame(1920, 1080);
    FrameConverter converter;
    // Opened before the loop to keep setup out of the timing. Both sides halve, so four source
    // pixels stand behind each output pixel.
    converter.Open(3840, 2160, 1920, 1080);
    for (auto _ : state) {
        converter.Convert(pixels.data(), 3840 * 4, frame.get());
        benchmark::DoNotOptimize(frame->data[0][0]);
    }
}
BENCHMARK(Scale4KTo1080p)->Unit(benchmark::kMillisecond);

// A typical annotation layer: a few strokes over a mostly clear 2560-wide image.
void OverlayBlend(benchmark::State &state)
{
    const int w = 1920, h = 1080, ow = 2560, oh = 1440;
    std::vector<uint8_t> overlay(size_t(ow) * oh * 4, 0);
    // Ten strokes (y = 200 to 1100), each 2300 pixels long and 6 rows thick, cover 138,000 of the
    // 3,686,400 pixels, just under 4 percent. The rest stays all zero.
    for (int y = 200; y < 1200; y += 100) {
        for (int x = 100; x < 2400; ++x) {
            for (int t = 0; t < 6; ++t) {
                uint8_t *p = &overlay[(size_t(y + t) * ow + x) * 4];
                p[0] = 220;
                p[3] = 220;
            }
        }
    }
    OverlayLayer layer;
    AvFramePtr frame = yuvFrame(w, h);
    // The argument picks the phase: 0 times Set alone, anything else times BlendInto on a layer
    // that was set once beforehand.
    if (state.range(0) == 0) {
        for (auto _ : state) {
            layer.Set(overlay.data(), ow, oh, w, h);
        }
        state.SetLabel("stretch and convert (once per new image)");
    } else {
        layer.Set(overlay.data(), ow, oh, w, h);
        for (auto _ : state) {
            // The frame is not restored between iterations, so each blend starts from the previous
            // one's output.
            layer.BlendInto(frame.get());
            benchmark::DoNotOptimize(frame->data[0][0]);
        }
        state.SetLabel("blend (every frame)");
    }
}
BENCHMARK(OverlayBlend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Cursor(benchmark::State &state)
{
    std::vector<uint8_t> area(size_t(1920) * 1080 * 4, 40);
    // All four bytes of a pixel are equal, so channel order has no effect. The 24x24 image at 900,
    // 500 lies wholly inside the area, so clipping at an edge is not measured.
    const CursorImage cursor { 900, 500, 24, 24, std::vector<uint32_t>(24 * 24, 0xC0C0C0C0u) };
    for (auto _ : state) {
        BlendCursor(cursor, area.data(), 1920 * 4, 1920, 1080, 0, 0);
        benchmark::DoNotOptimize(area[0]);
    }
}
BENCHMARK(Cursor);

// One pass of the audio loop: 10 ms of two 44.1 kHz stereo sources read, resampled to 48 kHz
// and mixed.
void AudioPass(benchmark::State &state)
{
    const SourceFormat format { 2, 16, false, 44100 };
    // Each source gets its own resampler, as two live sources would, though both are fed the same
    // samples here.
    AudioResampler a, b;
    a.Open(format.sampleRate);
    b.Open(format.sampleRate);
    // 10 ms at 44.1 kHz is 441 frames; two 16-bit channels make 4 bytes a frame, 1764 bytes in
    // all.
    const auto packet = noise(441 * 4);
    std::vector<float> stereo, outA, outB, mix;
    std::vector<int16_t> pcm;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later passes can reuse the memory. Without it
        // AppendStereo would add to the samples of earlier passes.
        stereo.clear();
        outA.clear();
        outB.clear();
        AppendStereo(packet.data(), 441, false, format, stereo);
        a.Convert(stereo.data(), 441, outA);
        b.Convert(stereo.data(), 441, outB);
        // The shorter output sets the length, so the sum below never reads past the end of either
        // one.
        mix.assign(std::min(outA.size(), outB.size()), 0.0f);
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] = outA[i] + outB[i];
        ToPcm16(mix, pcm);
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(AudioPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
