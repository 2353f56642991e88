/*
 * Prepares an RGBA overlay once per change so that blending it into a frame is cheap integer work.
 * Set runs Stretch, which scales the image to video size and marks the rows it touched, then
 * ToVideoColours, which turns those rows into premultiplied luma, chroma and alpha planes plus
 * spans of visible columns. BlendInto walks just these spans. The planes and spans therefore have
 * to match the size last given to Set.
 */
#include "host/recorder/overlay_layer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pictarra::recorder {

namespace {

// Coefficients in 1/32768, as in the frame conversion.
constexpr int kYr = 5983, kYg = 20127, kYb = 2032;
// Each chroma row sums to 0, so greys get exactly the neutral offset. The luma row sums to 28142,
// which takes 255 to 219, and with the offset of 16 white becomes 235.
constexpr int kUr = -3298, kUg = -11094, kUb = 14392;
constexpr int kVr = 14392, kVg = -13073, kVb = -1319;

// The offsets 16 (luma) and 128 (chroma) weighted by alpha, in 1/32768.
struct AlphaOffsets
{
    std::array<int, 256> luma;
    std::array<int, 256> chroma;
    AlphaOffsets()
    {
        // A premultiplied colour carries only its alpha's share of the offset; the background
        // brings the rest when blended. At alpha 128 the luma offset is about 8.03 instead of 16.
        for (int a = 0; a < 256; ++a) {
            luma[size_t(a)] = int(std::lround(16.0 * 32768.0 * a / 255.0));
            chroma[size_t(a)] = int(std::lround(128.0 * 32768.0 * a / 255.0));
        }
    }
};
const AlphaOffsets kOffsets;

// x * (255 - a) / 255, rounded, for 8-bit x and a.
inline int Attenuate(int x, int a)
{
    // Divides by 255 with shifts alone. For x = 200 and a = 55, t is 40128, adding t >> 8 (156)
    // gives 40284, and the result is 157, as 40000 / 255 = 156.86 rounds to. Alpha 0 returns x
    // unchanged and alpha 255 returns 0.
    const int t = x * (255 - a) + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint8_t Clamp8(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Where a video pixel samples the overlay along one axis: two neighbours and the second one's
// weight in 1/256.
struct Tap
{
    int first;
    int second;
    int weight;
};

std::vector<Tap> Taps(int from, int to)
{
    std::vector<Tap> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        // Pixel centres are aligned, hence the two halves. Going from 2 to 4 pixels, the positions
        // are 0 (clamped from -0.25), 0.25, 0.75 and 1.25. The last one has first = second = 1, so
        // the edge pixel is repeated and nothing is read past the end.
        const double position = std::max(0.0, (i + 0.5) * from / to - 0.5);
        const int first = std::min(int(position), from - 1);
        taps[size_t(i)] = { first, std::min(first + 1, from - 1),
                            int(std::lround((position - first) * 256)) };
    }
    return taps;
}

} // namespace

// Expects r, g and b no greater than a, which keeps chroma from going negative; callers cap them
// first. Adding 16384, half of 32768, rounds the shift. Opaque white gives (524288 + 7176210 +
// 16384) >> 15 = 235.
PremultipliedYuv ToPremultipliedYuv(int r, int g, int b, int a)
{
    const size_t alpha = size_t(std::clamp(a, 0, 255));
    return { (kOffsets.luma[alpha] + r * kYr + g * kYg + b * kYb + 16384) >> 15,
             (kOffsets.chroma[alpha] + r * kUr + g * kUg + b * kUb + 16384) >> 15,
             (kOffsets.chroma[alpha] + r * kVr + g * kVg + b * kVb + 16384) >> 15 };
}

void OverlayLayer::Set(const uint8_t *rgba, int overlayWidth, int overlayHeight, int videoWidth,
                       int videoHeight)
{
    // Cleared before the size check, so an invalid or empty image leaves no spans and the layer
    // counts as empty.
    spans.clear();
    chromaSpans.clear();
    width = videoWidth;
    height = videoHeight;
    if (!rgba || overlayWidth <= 0 || overlayHeight <= 0 || width <= 0 || height <= 0) {
        return;
    }
    // Stretch must come first: it fills stretched and rowsTouched, which ToVideoColours reads.
    Stretch(rgba, overlayWidth, overlayHeight);
    ToVideoColours();
}

void OverlayLayer::Stretch(const uint8_t *rgba, int ow, int oh)
{
    // Which overlay rows hold anything, and between which columns.
    std::vector<int> rowBegin(size_t(oh), -1);
    std::vector<int> rowEnd(size_t(oh), -1);
    bool anything = false;
    for (int y = 0; y < oh; ++y) {
        const uint8_t *row = rgba + size_t(y) * size_t(ow) * 4;
        for (int x = 0; x < ow; ++x) {
            if (row[x * 4 + 3] != 0) {
                if (rowBegin[size_t(y)] < 0) {
                    rowBegin[size_t(y)] = x;
                }
                rowEnd[size_t(y)] = x + 1;
            }
        }
        anything = anything || rowBegin[size_t(y)] >= 0;
    }
    // Sized even when the overlay is fully transparent, because ToVideoColours still checks each
    // row. With no row marked, it does not read stretched, which may then hold an earlier image.
    rowsTouched.assign(size_t(height), 0);
    if (!anything) {
        return;
    }
    stretched.assign(size_t(width) * size_t(height) * 4, 0);
    const std::vector<Tap> columns = Taps(ow, width);
    const std::vector<Tap> rows = Taps(oh, height);
    for (int y = 0; y < height; ++y) {
        const Tap &ty = rows[size_t(y)];
        const int b0 = rowBegin[size_t(ty.first)];
        const int b1 = rowBegin[size_t(ty.second)];
        // Both source rows are transparent, so the output row keeps the zeros it was assigned.
        if (b0 < 0 && b1 < 0) {
            continue;
        }
        // An empty row contributes ow to the minimum and -1 to the maximum, so it drops out.
        // Columns [10, 20) paired with an empty row give 10 and 20.
        const int begin = std::min(b0 < 0 ? ow : b0, b1 < 0 ? ow : b1);
        const int end = std::max(rowEnd[size_t(ty.first)], rowEnd[size_t(ty.second)]);
        // The video columns whose taps reach [begin, end).
        const auto first = std::find_if(columns.begin(), columns.end(),
                                        [&](const Tap &t) { return t.second >= begin; });
        // Taps never move left from one column to the next, so the columns that matter form one
        // contiguous run and the search can continue from first.
        const auto last =
            std::find_if(first, columns.end(), [&](const Tap &t) { return t.first >= end; });
        const uint8_t *top = rgba + size_t(ty.first) * size_t(ow) * 4;
        const uint8_t *bottom = rgba + size_t(ty.second) * size_t(ow) * 4;
        uint8_t *out = stretched.data() + size_t(y) * size_t(width) * 4;
        for (auto tx = first; tx != last; ++tx) {
            const int x = int(tx - columns.begin());
            const uint8_t *p00 = top + tx->first * 4;
            const uint8_t *p01 = top + tx->second * 4;
            const uint8_t *p10 = bottom + tx->first * 4;
            const uint8_t *p11 = bottom + tx->second * 4;
            for (int c = 0; c < 4; ++c) {
                const int upper = p00[c] * (256 - tx->weight) + p01[c] * tx->weight;
                const int lower = p10[c] * (256 - tx->weight) + p11[c] * tx->weight;
                // The two weight pairs each add up to 256, so the sum is scaled by 65536; 32768 is
                // half of that and rounds. The largest value, 255 * 65536 + 32768, fits an int.
                out[x * 4 + c] =
                    uint8_t((upper * (256 - ty.weight) + lower * ty.weight + 32768) >> 16);
            }
        }
        rowsTouched[size_t(y)] = 1;
    }
}

void OverlayLayer::ToVideoColours()
{
    const size_t pixels = size_t(width) * size_t(height);
    // Halves round down, so with an odd video size the last column or row has no chroma sample in
    // the layer.
    const int chromaWidth = width / 2;
    const int chromaHeight = height / 2;
    layerY.assign(pixels, 0);
    layerA.assign(pixels, 0);
    layerU.assign(size_t(chromaWidth) * size_t(chromaHeight), 0);
    layerV.assign(size_t(chromaWidth) * size_t(chromaHeight), 0);
    layerChromaA.assign(size_t(chromaWidth) * size_t(chromaHeight), 0);

    for (int y = 0; y < height; ++y) {
        if (!rowsTouched[size_t(y)]) {
            continue;
        }
        int begin = -1;
        int end = -1;
        const uint8_t *p = stretched.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, p += 4) {
            const int a = p[3];
            if (a == 0) {
                continue;
            }
            // Interpolation may leave a colour a step above its alpha; hold it there.
            const PremultipliedYuv c = ToPremultipliedYuv(
                std::min<int>(p[0], a), std::min<int>(p[1], a), std::min<int>(p[2], a), a);
            layerY[size_t(y) * size_t(width) + size_t(x)] = Clamp8(c.y);
            layerA[size_t(y) * size_t(width) + size_t(x)] = uint8_t(a);
            if (begin < 0) {
                begin = x;
            }
            end = x + 1;
        }
        if (begin >= 0) {
            // A span runs from the first to the last visible pixel and may enclose transparent
            // ones, which BlendInto skips by their zero alpha.
            spans.push_back({ y, begin, end });
        }
    }
    for (int cy = 0; cy < chromaHeight; ++cy) {
        // A chroma row covers two luma rows, and either one is enough to give it colour.
        if (!rowsTouched[size_t(2 * cy)] && !rowsTouched[size_t(2 * cy + 1)]) {
            continue;
        }
        int begin = -1;
        int end = -1;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int dy = 0; dy < 2; ++dy) {
                const uint8_t *p =
                    stretched.data() + (size_t(2 * cy + dy) * size_t(width) + size_t(2 * cx)) * 4;
                for (int dx = 0; dx < 2; ++dx, p += 4) {
                    // Each pixel is capped at its own alpha before summing, so the averages cannot
                    // exceed the mean alpha either. Since colours are premultiplied, transparent
                    // pixels add nothing: one opaque white pixel in a block gives (255 + 2) / 4 =
                    // 64 for colour and alpha alike.
                    r += std::min(p[0], p[3]);
                    g += std::min(p[1], p[3]);
                    b += std::min(p[2], p[3]);
                    a += p[3];
                }
            }
            if (a == 0) {
                continue;
            }
            const PremultipliedYuv c =
                ToPremultipliedYuv((r + 2) / 4, (g + 2) / 4, (b + 2) / 4, (a + 2) / 4);
            const size_t i = size_t(cy) * size_t(chromaWidth) + size_t(cx);
            layerU[i] = Clamp8(c.u);
            layerV[i] = Clamp8(c.v);
            // A block whose alphas sum to 1 rounds to 0 here; it may still lie in the span, but
            // has no effect.
            layerChromaA[i] = uint8_t((a + 2) / 4);
            if (begin < 0) {
                begin = cx;
            }
            end = cx + 1;
        }
        if (begin >= 0) {
            chromaSpans.push_back({ cy, begin, end });
        }
    }
}

// Modifies the frame in place, so each call needs a freshly converted picture, or the overlay is
// applied twice.
void OverlayLayer::BlendInto(AVFrame *frame) const
{
    for (const Span &span : spans) {
        uint8_t *luma = frame->data[0] + size_t(span.row) * size_t(frame->linesize[0]);
        const size_t base = size_t(span.row) * size_t(width);
        for (int x = span.begin; x < span.end; ++x) {
            const int a = layerA[base + size_t(x)];
            if (a != 0) {
                // Half-transparent white (a = 128) has a layer luma of 118. Over black at 16,
                // Attenuate leaves 8, and the pixel becomes 126. Clamp8 catches a sum that
                // rounding pushes past 255.
                luma[x] = Clamp8(layerY[base + size_t(x)] + Attenuate(luma[x], a));
            }
        }
    }
    // Chroma planes are packed at half the video width, without padding, whereas the frame's rows
    // are spaced by its linesize.
    const int chromaWidth = width / 2;
    for (const Span &span : chromaSpans) {
        uint8_t *u = frame->data[1] + size_t(span.row) * size_t(frame->linesize[1]);
        uint8_t *v = frame->data[2] + size_t(span.row) * size_t(frame->linesize[2]);
        const size_t base = size_t(span.row) * size_t(chromaWidth);
        for (int x = span.begin; x < span.end; ++x) {
            const int a = layerChromaA[base + size_t(x)];
            if (a != 0) {
                u[x] = Clamp8(layerU[base + size_t(x)] + Attenuate(u[x], a));
                v[x] = Clamp8(layerV[base + size_t(x)] + Attenuate(v[x], a));
            }
        }
    }
}

} // namespace pictarra::recorder
