/*
 * Draws a pointer picture into a captured frame in place. The picture is first clipped to the
 * frame, then each remaining pixel is mixed with the one beneath it according to its alpha.
 */
#include "host/recorder/cursor_blend.h"

#include <algorithm>

namespace pictarra::recorder {

void BlendCursor(const CursorImage &cursor, uint8_t *bgrx, int stride, int width, int height,
                 int32_t originX, int32_t originY)
{
    // The clipped range is in image coordinates, worked out in 64 bits so that the differences
    // can't overflow. A cursor at left 95 over an image at originX 100 begins at x0 = 0, and cx
    // then starts at 5, skipping the five columns outside. With no overlap the loops don't run.
    const int64_t x0 = std::max<int64_t>(int64_t(cursor.left) - originX, 0);
    const int64_t y0 = std::max<int64_t>(int64_t(cursor.top) - originY, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(cursor.left) - originX + cursor.width, width);
    const int64_t y1 = std::min<int64_t>(int64_t(cursor.top) - originY + cursor.height, height);
    // A picture with fewer pixels than its size claims is not drawn at all, as the index below
    // would run past its end.
    if (size_t(cursor.width) * size_t(cursor.height) > cursor.pixels.size()) {
        return;
    }
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t cy = y - (int64_t(cursor.top) - originY);
        uint8_t *row = bgrx + y * stride;
        for (int64_t x = x0; x < x1; ++x) {
            const int64_t cx = x - (int64_t(cursor.left) - originX);
            const uint32_t argb = cursor.pixels[size_t(cy * cursor.width + cx)];
            const int a = int(argb >> 24);
            if (a == 0) {
                continue;
            }
            uint8_t *p = row + x * 4;
            // Blue, green, red, in the order of the bytes in a BGRX pixel; the fourth byte is left
            // as it was.
            const int colour[3] = { int(argb & 0xFF), int((argb >> 8) & 0xFF),
                                    int((argb >> 16) & 0xFF) };
            for (int c = 0; c < 3; ++c) {
                // The colour is already multiplied by its alpha, so only the background is scaled,
                // with 127 added to round to the nearest. For alpha 128, colour 100 and background
                // 200 this is 100 + (200 * 127 + 127) / 255 = 200. The limit below catches a
                // colour larger than its alpha allows, which would otherwise wrap in the byte.
                const int blended = colour[c] + (p[c] * (255 - a) + 127) / 255;
                p[c] = uint8_t(std::min(blended, 255));
            }
        }
    }
}

} // namespace pictarra::recorder
