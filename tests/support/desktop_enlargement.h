#pragma once
// What the desktop measured here does to a monitor of scale 1 in a picture at scale 2: a
// bilinear 2x enlargement, rounded down, with transparency beyond the monitor's edges (the
// samples along the edges took some in and are marked so; their colour is not to be used).
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace pictarra::testing {

inline QImage enlargeLikeTheDesktop(const QImage &picture)
{
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    auto at = [&](int x, int y, int shift) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        return int((reinterpret_cast<const QRgb *>(source.constScanLine(y))[x] >> shift) & 0xFF);
    };
    QImage out(w * 2, h * 2, QImage::Format_ARGB32);
    for (int sy = 0; sy < 2 * h; ++sy) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(sy));
        for (int sx = 0; sx < 2 * w; ++sx) {
            const int x0 = sx / 2 - (sx % 2 ? 0 : 1), y0 = sy / 2 - (sy % 2 ? 0 : 1);
            const int wx0 = sx % 2 ? 3 : 1, wy0 = sy % 2 ? 3 : 1;
            const bool inside = x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h;
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                const int sum =
                    wy0 * (wx0 * at(x0, y0, shift) + (4 - wx0) * at(x0 + 1, y0, shift)) +
                    (4 - wy0) *
                        (wx0 * at(x0, y0 + 1, shift) + (4 - wx0) * at(x0 + 1, y0 + 1, shift));
                channel[c] = sum / 16;
            }
            row[sx] = qRgba(channel[0], channel[1], channel[2], inside ? 255 : 0x8f);
        }
    }
    return out;
}

// The share of channel levels that came back exactly, and the largest difference.
struct Closeness
{
    double exact = 0;
    int worst = 0;
};

inline Closeness closeness(const QImage &back, const QImage &original)
{
    long exact = 0;
    int worst = 0;
    for (int y = 0; y < original.height(); ++y) {
        for (int x = 0; x < original.width(); ++x) {
            const QRgb a = back.pixel(x, y), b = original.pixel(x, y);
            for (int shift : { 16, 8, 0 }) {
                const int diff = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                exact += diff == 0;
                worst = std::max(worst, diff);
            }
        }
    }
    return { double(exact) / (3.0 * original.width() * original.height()), worst };
}

} // namespace pictarra::testing
