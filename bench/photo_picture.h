/*
 * Builds one square float grid per colour channel by repeated halving, then cuts the wanted size
 * from the top left corner and adds noise while packing the pixels. The three grids and the noise
 * draw in turn from a single generator, so adding, dropping or moving any draw changes everything
 * that follows it.
 */
#pragma once
// A photo-like picture for the benchmarks: a plasma fractal (midpoint displacement, as
// ImageMagick's `plasma:fractal` draws it) with a sensor's grain in every pixel: smooth at
// large scale, and hardly two neighbouring pixels equal. Seeded: the same picture every run.
#include <QImage>

#include <algorithm>
#include <random>
#include <vector>

namespace bench {

inline QImage plasmaPicture(int width, int height, unsigned seed = 17)
{
    // Halving needs a side of a power of two, plus one for the far corner: 3840x2160 gives side
    // 4096 and n 4097, so each grid takes about 67 MB.
    int side = 1;
    while (side < std::max(width, height))
        side *= 2;
    const int n = side + 1;
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    std::vector<float> channels[3];
    for (auto &grid : channels) {
        grid.assign(size_t(n) * n, 0.f);
        auto at = [&](int x, int y) -> float & { return grid[size_t(y) * n + x]; };
        std::uniform_real_distribution<float> start(0.f, 255.f);
        at(0, 0) = start(random), at(side, 0) = start(random);
        at(0, side) = start(random), at(side, side) = start(random);
        float spread = 160.f;
        for (int step = side; step > 1; step /= 2, spread *= 0.58f) {
            std::uniform_real_distribution<float> jitter(-spread, spread);
            const int half = step / 2;
            for (int y = half; y < n; y += step)
                for (int x = half; x < n; x += step)
                    at(x, y) = (at(x - half, y - half) + at(x + half, y - half) +
                                at(x - half, y + half) + at(x + half, y + half)) /
                            4 +
                        jitter(random);
            // Edge midpoints: even rows start at half and odd ones at 0, which skips the corners
            // and the centres set above. On the border one neighbour is missing, so the mean is
            // over three.
            for (int y = 0; y < n; y += half)
                for (int x = (y / half) % 2 ? 0 : half; x < n; x += step) {
                    float sum = 0;
                    int count = 0;
                    if (x >= half)
                        sum += at(x - half, y), ++count;
                    if (x + half < n)
                        sum += at(x + half, y), ++count;
                    if (y >= half)
                        sum += at(x, y - half), ++count;
                    if (y + half < n)
                        sum += at(x, y + half), ++count;
                    at(x, y) = sum / count + jitter(random);
                }
        }
    }
    // The sensor's grain, in every pixel.
    std::normal_distribution<float> grain(0.f, 5.f);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * n + x;
            auto value = [&](int c) {
                // Jitter and grain can push a value outside 0 to 255, so it is clamped before
                // packing.
                return std::clamp(int(channels[c][i] + grain(random)), 0, 255);
            };
            row[x] = qRgb(value(0), value(1), value(2));
        }
    }
    return image;
}

} // namespace bench
