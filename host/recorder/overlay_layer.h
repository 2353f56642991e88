#pragma once

#include "host/recorder/ffmpeg_handles.h"

#include <cstdint>
#include <vector>

namespace pictarra::recorder {

// The application's drawing over a recording: premultiplied RGBA of any size, stretched
// (bilinear) over the whole video once when it changes, kept in the video's colour space, and
// blended into every frame. Only the parts that are not fully transparent cost anything.
class OverlayLayer
{
public:
    // Replaces the layer; an empty image (or a size of 0) removes it.
    void Set(const uint8_t *rgba, int overlayWidth, int overlayHeight, int videoWidth,
             int videoHeight);
    bool IsEmpty() const { return spans.empty(); }
    // `frame` is YUV 4:2:0 of the video size given to Set.
    void BlendInto(AVFrame *frame) const;

private:
    struct Span // the columns [begin, end) of one row that are not fully transparent
    {
        int row;
        int begin;
        int end;
    };

    void Stretch(const uint8_t *rgba, int overlayWidth, int overlayHeight);
    void ToVideoColours();

    int width = 0;
    int height = 0;
    std::vector<uint8_t> stretched; // RGBA at video size, premultiplied
    std::vector<uint8_t> rowsTouched; // per video row: anything stretched into it
    // Per pixel luma and alpha, per 2 x 2 block both chroma values and the mean alpha; all
    // premultiplied, so that out = value + (255 - alpha) * in / 255.
    std::vector<uint8_t> layerY, layerA, layerU, layerV, layerChromaA;
    std::vector<Span> spans; // luma rows
    std::vector<Span> chromaSpans;
};

// Y, U and V of an 8-bit premultiplied colour with alpha a (BT.709, limited range).
struct PremultipliedYuv
{
    int y;
    int u;
    int v;
};
PremultipliedYuv ToPremultipliedYuv(int r, int g, int b, int a);

} // namespace pictarra::recorder
