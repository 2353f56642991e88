#pragma once

#include <cstdint>

namespace pictarra::recorder {

// BGRX pixels (the X server's 32-bit layout) to YUV 4:2:0, BT.709 limited range, at the same
// size; chroma is the mean of each 2 x 2 block. Width and height must be even.
void BgrxToYuv420(const uint8_t *bgrx, int stride, int width, int height, uint8_t *y, int yStride,
                  uint8_t *u, int uStride, uint8_t *v, int vStride);

} // namespace pictarra::recorder
