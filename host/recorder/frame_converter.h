#pragma once

#include "host/recorder/ffmpeg_handles.h"

#include <cstdint>
#include <vector>

namespace pictarra::recorder {

// Turns captured BGRX pixels into the encoder's YUV 4:2:0 (BT.709, limited range), scaling on
// the way (bicubic, libswscale) when the video size differs, and blends the application's
// overlay over the result.
class FrameConverter
{
public:
    // 0, or the library's error code when the conversion cannot be set up.
    int Open(int sourceWidth, int sourceHeight, int width, int height);

    // `frame` must be a writable YUV 4:2:0 frame of the video size.
    void Convert(const uint8_t *bgrx, int stride, AVFrame *frame);

    // Takes premultiplied RGBA of any size; it is stretched over the whole video once, here, and
    // then blended into every frame. An empty image (or a size of 0) removes the overlay.
    void SetOverlay(const uint8_t *rgba, int overlayWidth, int overlayHeight);
    bool HasOverlay() const { return !spans.empty(); }
    void BlendOverlay(AVFrame *frame) const;

private:
    // The columns [begin, end) of one row that are not fully transparent.
    struct Span
    {
        int row;
        int begin;
        int end;
    };

    bool scaling = false;
    SwsContextPtr scaler; // only when scaling
    int width = 0;
    int height = 0;
    int sourceRows = 0;
    // The overlay at video size, premultiplied, in the video's colour space: luma and alpha per
    // pixel, and per 2 x 2 block the two chroma values and the block's mean alpha.
    std::vector<uint8_t> overlayY, overlayA, overlayU, overlayV, overlayChromaA;
    std::vector<Span> spans; // luma rows
    std::vector<Span> chromaSpans;
};

// Y, U and V of an 8-bit premultiplied colour with alpha a, such that blending is
// out = premultiplied + (255 - a) * in / 255 (BT.709, limited range).
struct PremultipliedYuv
{
    int y;
    int u;
    int v;
};
PremultipliedYuv ToPremultipliedYuv(int r, int g, int b, int a);

} // namespace pictarra::recorder
