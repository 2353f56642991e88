#pragma once

#include <cstdint>
#include <vector>

namespace pictarra::recorder {

// The pointer's picture as the X server hands it out: premultiplied ARGB, one 32-bit value per
// pixel, with its top-left corner at (left, top) in screen pixels.
struct CursorImage
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Draws the cursor over a BGRX image whose top-left corner is at (originX, originY) on the
// screen; the parts outside the image are left out.
void BlendCursor(const CursorImage &cursor, uint8_t *bgrx, int stride, int width, int height,
                 int32_t originX, int32_t originY);

} // namespace pictarra::recorder
