/*
 * Compares colours taken from decoded video, where exact equality cannot be expected.
 */
#include "tests/e2e/support/video_pixels.h"

#include <cstdlib>

namespace pictarra::e2e {

double coverage(QRgb seen, QRgb colour, QRgb under)
{
    const int channels[3][3] = { { qRed(seen), qRed(colour), qRed(under) },
                                 { qGreen(seen), qGreen(colour), qGreen(under) },
                                 { qBlue(seen), qBlue(colour), qBlue(under) } };
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(channels[i][1] - channels[i][2]) > std::abs(channels[best][1] - channels[best][2]))
            best = i;
    // With under 100, colour 200 and seen 150 the result is 0.5. A colour darker than `under`
    // works too, since both signs flip. The two must differ in at least one channel, or the
    // divisor is zero; the result is not clamped to 0..1.
    return double(channels[best][0] - channels[best][2]) / (channels[best][1] - channels[best][2]);
}

bool nearly(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace pictarra::e2e
