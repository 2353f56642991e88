#pragma once

#include "host/recorder/ffmpeg_handles.h"

#include <cstdint>

namespace pictarra::recorder {

// Turns captured BGRX pixels into the encoder's YUV 4:2:0 (BT.709, limited range). When the
// video size differs, the conversion happens at the captured size and libswscale scales the
// planes (bicubic): planar scaling is several times cheaper than scaling packed RGB.
class FrameConverter
{
public:
    // 0, or the library's error code when the conversion cannot be set up.
    int Open(int sourceWidth, int sourceHeight, int width, int height);

    // `frame` must be a writable YUV 4:2:0 frame of the video size.
    void Convert(const uint8_t *bgrx, int stride, AVFrame *frame);

private:
    int width = 0;
    int height = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    SwsContextPtr scaler; // only when scaling
    AvFramePtr captured; // the captured size in YUV, only when scaling
};

} // namespace pictarra::recorder
