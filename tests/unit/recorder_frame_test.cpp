// The per-frame work of a recording: colour conversion, the overlay and the pointer.

#include "host/recorder/bgrx_to_yuv.h"
#include "host/recorder/cursor_blend.h"
#include "host/recorder/ffmpeg_handles.h"
#include "host/recorder/frame_converter.h"
#include "host/recorder/frame_slots.h"
#include "host/recorder/overlay_layer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>

using namespace pictarra::recorder;

namespace {

AvFramePtr yuvFrame(int width, int height)
{
    AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

std::vector<uint8_t> solidBgrx(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
        pixels[i + 3] = 0;
    }
    return pixels;
}

struct Yuv
{
    int y, u, v;
};

Yuv at(const AVFrame *frame, int x, int y)
{
    return { frame->data[0][y * frame->linesize[0] + x],
             frame->data[1][(y / 2) * frame->linesize[1] + x / 2],
             frame->data[2][(y / 2) * frame->linesize[2] + x / 2] };
}

void expectNear(Yuv actual, Yuv expected, int tolerance, const char *what)
{
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " Y";
    EXPECT_NEAR(actual.u, expected.u, tolerance) << what << " U";
    EXPECT_NEAR(actual.v, expected.v, tolerance) << what << " V";
}

} // namespace

TEST(RecorderFrames, ColoursBecomeLimitedRangeBt709)
{
    struct Case
    {
        uint8_t r, g, b;
        Yuv expected;
        const char *name;
    };
    const Case cases[] = {
        { 0, 0, 0, { 16, 128, 128 }, "black" },  { 255, 255, 255, { 235, 128, 128 }, "white" },
        { 255, 0, 0, { 63, 102, 240 }, "red" },  { 0, 255, 0, { 173, 42, 26 }, "green" },
        { 0, 0, 255, { 32, 240, 118 }, "blue" },
    };
    FrameConverter converter;
    ASSERT_EQ(converter.Open(64, 64, 64, 64), 0);
    for (const Case &c : cases) {
        const auto pixels = solidBgrx(64, 64, c.r, c.g, c.b);
        const AvFramePtr frame = yuvFrame(64, 64);
        converter.Convert(pixels.data(), 64 * 4, frame.get());
        expectNear(at(frame.get(), 17, 33), c.expected, 1, c.name);
    }
}

TEST(RecorderFrames, OwnConversionMatchesLibswscale)
{
    // Any picture, compared with FFmpeg's general converter set to the same colour space.
    const int w = 256, h = 128;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    std::mt19937 random(7);
    for (auto &p : pixels) {
        p = uint8_t(random());
    }
    const AvFramePtr ours = yuvFrame(w, h);
    BgrxToYuv420(pixels.data(), w * 4, w, h, ours->data[0], ours->linesize[0], ours->data[1],
                 ours->linesize[1], ours->data[2], ours->linesize[2]);

    const AvFramePtr theirs = yuvFrame(w, h);
    SwsContextPtr sws(sws_getContext(w, h, AV_PIX_FMT_BGR0, w, h, AV_PIX_FMT_YUV420P,
                                     SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                                     nullptr, nullptr));
    sws_setColorspaceDetails(sws.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    const uint8_t *source[] = { pixels.data() };
    const int stride[] = { w * 4 };
    sws_scale(sws.get(), source, stride, 0, h, theirs->data, theirs->linesize);

    int worstLuma = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            worstLuma =
                std::max(worstLuma, std::abs(at(ours.get(), x, y).y - at(theirs.get(), x, y).y));
        }
    }
    EXPECT_LE(worstLuma, 1);
    // Chroma: FFmpeg filters across block borders, ours takes each 2 x 2 block's mean; on a
    // picture without noise both agree, which the solid colours above check. Here only the
    // average must agree.
    double sumOurs = 0, sumTheirs = 0;
    for (int y = 0; y < h; y += 2) {
        for (int x = 0; x < w; x += 2) {
            sumOurs += at(ours.get(), x, y).u + at(ours.get(), x, y).v;
            sumTheirs += at(theirs.get(), x, y).u + at(theirs.get(), x, y).v;
        }
    }
    EXPECT_NEAR(sumOurs / (w * h / 4), sumTheirs / (w * h / 4), 1.0);
}

TEST(RecorderFrames, ScaledFramesFillTheVideo)
{
    FrameConverter converter;
    ASSERT_EQ(converter.Open(128, 72, 64, 36), 0);
    const auto pixels = solidBgrx(128, 72, 0, 0, 255);
    AvFramePtr frame = yuvFrame(64, 36);
    converter.Convert(pixels.data(), 128 * 4, frame.get());
    for (const auto &[x, y] : { std::pair { 0, 0 }, std::pair { 63, 35 }, std::pair { 32, 18 } }) {
        expectNear(at(frame.get(), x, y), { 32, 240, 118 }, 2, "blue");
    }
}

TEST(RecorderFrames, OverlayIsStretchedAndBlendedPremultiplied)
{
    const int w = 64, h = 64;
    FrameConverter converter;
    ASSERT_EQ(converter.Open(w, h, w, h), 0);
    OverlayLayer layer;
    const auto grey = solidBgrx(w, h, 128, 128, 128);
    const auto render = [&](const std::vector<uint8_t> &overlay, int ow, int oh) {
        layer.Set(overlay.empty() ? nullptr : overlay.data(), ow, oh, w, h);
        AvFramePtr frame = yuvFrame(w, h);
        converter.Convert(grey.data(), w * 4, frame.get());
        if (!layer.IsEmpty()) {
            layer.BlendInto(frame.get());
        }
        return frame;
    };
    const Yuv greyYuv { 126, 128, 128 };

    // 2 x 2 overlay: opaque red top left, half-transparent white (premultiplied 128) top right,
    // nothing below. Stretched to 64 x 64 each quarter takes one pixel's colour in its middle.
    const std::vector<uint8_t> quarters = { 255, 0, 0, 255, 128, 128, 128, 128,
                                            0,   0, 0, 0,   0,   0,   0,   0 };
    AvFramePtr frame = render(quarters, 2, 2);
    EXPECT_FALSE(layer.IsEmpty());
    expectNear(at(frame.get(), 8, 8), { 63, 102, 240 }, 2, "red over grey");
    // Half white over mid grey: (235 + 126) / 2.
    expectNear(at(frame.get(), 56, 8), { 180, 128, 128 }, 2, "half white over grey");
    // Between them the colours mix the way premultiplied pixels do.
    EXPECT_GT(at(frame.get(), 32, 8).y, 63);
    EXPECT_LT(at(frame.get(), 32, 8).y, 180);
    expectNear(at(frame.get(), 8, 56), greyYuv, 1, "clear part");
    expectNear(at(frame.get(), 56, 56), greyYuv, 1, "clear part");

    // A 128 x 128 overlay with an opaque blue 4 x 4 block at (96, 24), shrunk onto 64 x 64: it
    // reaches the video around (49, 13) and nowhere far from there.
    std::vector<uint8_t> dot(128 * 128 * 4, 0);
    for (int y = 24; y < 28; ++y) {
        for (int x = 96; x < 100; ++x) {
            dot[size_t(y * 128 + x) * 4 + 2] = 255;
            dot[size_t(y * 128 + x) * 4 + 3] = 255;
        }
    }
    frame = render(dot, 128, 128);
    EXPECT_FALSE(layer.IsEmpty());
    expectNear(at(frame.get(), 49, 13), { 32, 240, 118 }, 2, "blue block");
    expectNear(at(frame.get(), 20, 40), greyYuv, 1, "far from the block");
    expectNear(at(frame.get(), 49, 20), greyYuv, 1, "below the block");

    // Fully transparent, empty, or sized 0: no overlay at all.
    render(std::vector<uint8_t>(4 * 4 * 4, 0), 4, 4);
    EXPECT_TRUE(layer.IsEmpty());
    render(quarters, 2, 2);
    frame = render({}, 0, 0);
    EXPECT_TRUE(layer.IsEmpty());
    expectNear(at(frame.get(), 8, 8), greyYuv, 1, "after removal");
}

TEST(RecorderFrames, PremultipliedColoursKeepTheirAlphaWeightedOffsets)
{
    // Opaque colours are the plain conversion; transparent is nothing at all.
    const PremultipliedYuv white = ToPremultipliedYuv(255, 255, 255, 255);
    EXPECT_EQ(white.y, 235);
    EXPECT_EQ(white.u, 128);
    EXPECT_EQ(white.v, 128);
    const PremultipliedYuv none = ToPremultipliedYuv(0, 0, 0, 0);
    EXPECT_EQ(none.y + none.u + none.v, 0);
    // Half-transparent black still darkens: its luma is half of black's 16.
    EXPECT_EQ(ToPremultipliedYuv(0, 0, 0, 128).y, 8);
}

TEST(RecorderFrames, CursorIsDrawnPremultipliedAndClippedToTheArea)
{
    // Area 8 x 4 at (100, 50) on the screen, all black.
    std::vector<uint8_t> area(8 * 4 * 4, 0);
    CursorImage cursor;
    cursor.left = 98; // starts two pixels left of and one above the area
    cursor.top = 49;
    cursor.width = 4;
    cursor.height = 3;
    // Opaque white, then half-transparent premultiplied red, then nothing, repeated.
    for (int i = 0; i < 12; ++i) {
        cursor.pixels.push_back(i % 3 == 0 ? 0xFFFFFFFFu : i % 3 == 1 ? 0x80800000u : 0u);
    }
    BlendCursor(cursor, area.data(), 8 * 4, 8, 4, 100, 50);
    const auto pixel = [&](int x, int y) {
        const uint8_t *p = &area[size_t(y * 8 + x) * 4];
        return std::tuple { int(p[2]), int(p[1]), int(p[0]) };
    };
    // Cursor pixel (2, 1) is index 6 (white) and lands on area (0, 0); (3, 1) index 7 (red).
    EXPECT_EQ(pixel(0, 0), std::make_tuple(255, 255, 255));
    EXPECT_EQ(pixel(1, 0), std::make_tuple(128, 0, 0));
    EXPECT_EQ(pixel(2, 0), std::make_tuple(0, 0, 0));
    EXPECT_EQ(pixel(0, 1), std::make_tuple(128, 0, 0)); // index 10
    EXPECT_EQ(pixel(0, 2), std::make_tuple(0, 0, 0));

    // Half-transparent over white keeps half of what lies below.
    std::vector<uint8_t> white(4, 255);
    CursorImage half { 5, 5, 1, 1, { 0x80800000u } };
    BlendCursor(half, white.data(), 4, 1, 1, 5, 5);
    EXPECT_EQ(white[2], 255); // red: 128 + 127
    EXPECT_EQ(white[1], 127);

    // Far away, or with too few pixels for its size: nothing changes.
    std::vector<uint8_t> untouched(16, 7);
    BlendCursor({ -5000, -5000, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu) }, untouched.data(), 8,
                2, 2, 0, 0);
    BlendCursor({ 0, 0, 4, 4, std::vector<uint32_t>(3, 0xFFFFFFFFu) }, untouched.data(), 8, 2, 2, 0,
                0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 7));
}

TEST(RecorderFrameSlots, CaptureTimesTakeTheSlotOfTheirPeriodOnce)
{
    struct Case
    {
        int64_t time; // 100 ns
        std::optional<int64_t> slot; // none: not taken
        int64_t missed;
        const char *name;
    };
    // At 30 fps a slot is 333 333.3 units; a time belongs to the slot whose period holds it, when
    // it lies in the first quarter (83 333 units) of that period.
    const Case cases[] = {
        { -1, std::nullopt, 0, "before the start" },
        { 0, 0, 0, "the start" },
        { 333'333, std::nullopt, 0, "still in slot 0, which is taken" },
        { 333'334, 1, 0, "slot 1 has begun" },
        { 350'000, std::nullopt, 0, "slot 1 again" },
        { 1'000'000, 3, 1, "slot 2 was missed" },
        { 2'083'333, 6, 2, "a quarter period late" },
        { 2'600'000, std::nullopt, 0, "late by most of a period: it would show early" },
        { 2'666'667, 8, 1, "the next slot" },
        { 1'800'000, std::nullopt, 0, "earlier than the last frame" },
    };
    FrameSlots slots(30);
    for (const Case &c : cases) {
        const std::optional<int64_t> slot = slots.SlotFor(c.time);
        EXPECT_EQ(slot, c.slot) << c.name;
        if (slot) {
            EXPECT_EQ(slots.Take(*slot), c.missed) << c.name;
        }
    }
    EXPECT_EQ(slots.Last(), 8);

    // At a high rate a period is short: a picture read up to 8 ms late still fills its slot.
    FrameSlots fast(120);
    EXPECT_EQ(fast.SlotFor(fast.Opens(5) + 79'000), std::optional<int64_t>(5));
}

TEST(RecorderFrameSlots, EachSlotOpensAtItsOwnTimeWithoutDriftingOverHours)
{
    for (const int fps : { 1, 24, 30, 60, 120 }) {
        const FrameSlots slots(fps);
        EXPECT_EQ(slots.Opens(0), 0) << fps;
        // Ten hours in: still exact, to the 100 ns unit.
        for (const int64_t slot : { int64_t(1), int64_t(2), int64_t(fps) * 36'000 + 1 }) {
            const int64_t opens = slots.Opens(slot);
            EXPECT_EQ(slots.At(opens), slot) << fps << " fps, slot " << slot;
            EXPECT_EQ(slots.At(opens - 1), slot - 1) << fps << " fps, slot " << slot;
            // A picture is never shown before it was read: the slot opens at its own time.
            EXPECT_GE(double(opens), double(slot) * 1e7 / fps) << fps << " fps, slot " << slot;
            EXPECT_LT(double(opens) - double(slot) * 1e7 / fps, 1.0) << fps << " fps";
        }
    }
}
