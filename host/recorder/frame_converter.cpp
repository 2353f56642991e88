#include "host/recorder/frame_converter.h"

#include "host/recorder/bgrx_to_yuv.h"

#include <algorithm>
#include <cmath>

namespace pictarra::recorder {

namespace {

// x * (255 - a) / 255, rounded, for 8-bit x and a.
inline int Attenuate(int x, int a)
{
    const int t = x * (255 - a) + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint8_t Clamp8(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

} // namespace

PremultipliedYuv ToPremultipliedYuv(int r, int g, int b, int a)
{
    // BT.709 with luma scaled to 16...235 and chroma to 16...240 around 128; the offsets are
    // weighted by alpha because the colour is.
    const double y = 16.0 * a / 255.0 + (0.2126 * r + 0.7152 * g + 0.0722 * b) * 219.0 / 255.0;
    const double u =
        128.0 * a / 255.0 + (-0.2126 * r - 0.7152 * g + 0.9278 * b) / 1.8556 * 224.0 / 255.0;
    const double v =
        128.0 * a / 255.0 + (0.7874 * r - 0.7152 * g - 0.0722 * b) / 1.5748 * 224.0 / 255.0;
    return { int(std::lround(y)), int(std::lround(u)), int(std::lround(v)) };
}

int FrameConverter::Open(int sourceWidth, int sourceHeight, int videoWidth, int videoHeight)
{
    width = videoWidth;
    height = videoHeight;
    sourceRows = sourceHeight;
    scaling = sourceWidth != videoWidth || sourceHeight != videoHeight;
    if (!scaling) {
        return 0;
    }
    scaler.reset(sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_BGR0, videoWidth, videoHeight,
                                AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) {
        return AVERROR(EINVAL);
    }
    const int *rgb = sws_getCoefficients(SWS_CS_DEFAULT);
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range RGB in, limited-range BT.709 out.
    sws_setColorspaceDetails(scaler.get(), rgb, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return 0;
}

void FrameConverter::Convert(const uint8_t *bgrx, int stride, AVFrame *frame)
{
    if (!scaling) {
        BgrxToYuv420(bgrx, stride, width, height, frame->data[0], frame->linesize[0],
                     frame->data[1], frame->linesize[1], frame->data[2], frame->linesize[2]);
        return;
    }
    const uint8_t *const source[] = { bgrx };
    const int strides[] = { stride };
    sws_scale(scaler.get(), source, strides, 0, sourceRows, frame->data, frame->linesize);
}

void FrameConverter::SetOverlay(const uint8_t *rgba, int overlayWidth, int overlayHeight)
{
    spans.clear();
    chromaSpans.clear();
    if (!rgba || overlayWidth <= 0 || overlayHeight <= 0) {
        return;
    }
    // Premultiplied pixels interpolate correctly as they are, alpha included.
    std::vector<uint8_t> stretched(size_t(width) * height * 4);
    SwsContextPtr stretch(sws_getContext(overlayWidth, overlayHeight, AV_PIX_FMT_RGBA, width,
                                         height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                         nullptr));
    if (!stretch) {
        return;
    }
    const uint8_t *const source[] = { rgba };
    const int sourceStride[] = { overlayWidth * 4 };
    uint8_t *const target[] = { stretched.data() };
    const int targetStride[] = { width * 4 };
    sws_scale(stretch.get(), source, sourceStride, 0, overlayHeight, target, targetStride);

    overlayY.assign(size_t(width) * height, 0);
    overlayA.assign(size_t(width) * height, 0);
    const int chromaWidth = width / 2;
    const int chromaHeight = height / 2;
    overlayU.assign(size_t(chromaWidth) * chromaHeight, 0);
    overlayV.assign(size_t(chromaWidth) * chromaHeight, 0);
    overlayChromaA.assign(size_t(chromaWidth) * chromaHeight, 0);

    for (int y = 0; y < height; ++y) {
        int begin = -1;
        int end = -1;
        const uint8_t *p = stretched.data() + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, p += 4) {
            // A stretched premultiplied colour can exceed its alpha by rounding; hold it there.
            const int a = p[3];
            if (a == 0) {
                continue;
            }
            const PremultipliedYuv c = ToPremultipliedYuv(
                std::min<int>(p[0], a), std::min<int>(p[1], a), std::min<int>(p[2], a), a);
            overlayY[size_t(y) * width + x] = Clamp8(c.y);
            overlayA[size_t(y) * width + x] = uint8_t(a);
            if (begin < 0) {
                begin = x;
            }
            end = x + 1;
        }
        if (begin >= 0) {
            spans.push_back({ y, begin, end });
        }
    }
    if (spans.empty()) {
        return;
    }
    for (int cy = 0; cy < chromaHeight; ++cy) {
        int begin = -1;
        int end = -1;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int dy = 0; dy < 2; ++dy) {
                const uint8_t *p = stretched.data() + (size_t(2 * cy + dy) * width + 2 * cx) * 4;
                for (int dx = 0; dx < 2; ++dx, p += 4) {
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
            const size_t i = size_t(cy) * chromaWidth + cx;
            overlayU[i] = Clamp8(c.u);
            overlayV[i] = Clamp8(c.v);
            overlayChromaA[i] = uint8_t((a + 2) / 4);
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

void FrameConverter::BlendOverlay(AVFrame *frame) const
{
    for (const Span &span : spans) {
        uint8_t *luma = frame->data[0] + size_t(span.row) * frame->linesize[0];
        const size_t base = size_t(span.row) * width;
        for (int x = span.begin; x < span.end; ++x) {
            const int a = overlayA[base + x];
            if (a != 0) {
                luma[x] = Clamp8(overlayY[base + x] + Attenuate(luma[x], a));
            }
        }
    }
    const int chromaWidth = width / 2;
    for (const Span &span : chromaSpans) {
        uint8_t *u = frame->data[1] + size_t(span.row) * frame->linesize[1];
        uint8_t *v = frame->data[2] + size_t(span.row) * frame->linesize[2];
        const size_t base = size_t(span.row) * chromaWidth;
        for (int x = span.begin; x < span.end; ++x) {
            const int a = overlayChromaA[base + x];
            if (a != 0) {
                u[x] = Clamp8(overlayU[base + x] + Attenuate(u[x], a));
                v[x] = Clamp8(overlayV[base + x] + Attenuate(v[x], a));
            }
        }
    }
}

} // namespace pictarra::recorder
