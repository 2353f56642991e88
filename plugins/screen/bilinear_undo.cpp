#include "plugins/screen/bilinear_undo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pictarra::plugins {

namespace {

// One colour channel: the samples (2w x 2h, with whether each is usable) and the source pixels
// being solved for.
class Channel
{
public:
    Channel(const QImage &enlarged, QSize size, int shift)
        : m_w(size.width())
        , m_h(size.height())
        , m_samples(size_t(4) * m_w * m_h)
        , m_usable(m_samples.size())
        , m_pixels(size_t(m_w) * m_h)
    {
        for (int sy = 0; sy < 2 * m_h; ++sy) {
            const auto *row = reinterpret_cast<const QRgb *>(enlarged.constScanLine(sy));
            for (int sx = 0; sx < 2 * m_w; ++sx) {
                m_samples[index(sx, sy)] = int((row[sx] >> shift) & 0xFF);
                m_usable[index(sx, sy)] = qAlpha(row[sx]) == 255 && inside(sx, sy);
            }
        }
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
                pixel(x, y) = sample(2 * x + 1, 2 * y + 1);
    }

    // Each pass reads every pixel back from its samples with the neighbours' latest values; the
    // neighbours weigh 7/16 against its 9/16, so the error shrinks with each pass. On a noise
    // picture eight passes leave no pixel more than one level off; more change almost nothing.
    void solve()
    {
        for (int pass = 0; pass < 8; ++pass)
            for (int y = 0; y < m_h; ++y)
                for (int x = 0; x < m_w; ++x)
                    pixel(x, y) = estimate(x, y);
    }

    int value(int x, int y) const { return m_pixels[size_t(y) * m_w + x]; }

private:
    size_t index(int sx, int sy) const { return size_t(sy) * 2 * m_w + sx; }
    int sample(int sx, int sy) const { return m_samples[index(sx, sy)]; }
    int &pixel(int x, int y) { return m_pixels[size_t(y) * m_w + x]; }

    // Sample (sx, sy) blends the 2x2 block of source pixels starting here.
    static int blockStart(int s) { return s / 2 - (s % 2 ? 0 : 1); }

    bool inside(int sx, int sy) const
    {
        const int x0 = blockStart(sx), y0 = blockStart(sy);
        return x0 >= 0 && y0 >= 0 && x0 + 1 < m_w && y0 + 1 < m_h;
    }

    // The sample's blend in 16ths: 3/4 on the side of the pixel the sample belongs to.
    int blend16(int sx, int sy) const
    {
        const int x0 = blockStart(sx), y0 = blockStart(sy);
        const int wx0 = sx % 2 ? 3 : 1, wx1 = 4 - wx0;
        const int wy0 = sy % 2 ? 3 : 1, wy1 = 4 - wy0;
        return wy0 * (wx0 * value(x0, y0) + wx1 * value(x0 + 1, y0)) +
            wy1 * (wx0 * value(x0, y0 + 1) + wx1 * value(x0 + 1, y0 + 1));
    }

    // The four samples that give (x, y) weight 9/16; rounding down loses 7.5/16 on average.
    int estimate(int x, int y) const
    {
        double sum = 0;
        int count = 0;
        const int own = value(x, y);
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                const int sx = 2 * x + dx, sy = 2 * y + dy;
                if (!m_usable[index(sx, sy)])
                    continue;
                const int others = blend16(sx, sy) - 9 * own;
                sum += (16.0 * sample(sx, sy) + 7.5 - others) / 9.0;
                ++count;
            }
        }
        if (count == 0)
            return own;
        return std::clamp(int(std::lround(sum / count)), 0, 255);
    }

    int m_w;
    int m_h;
    std::vector<int> m_samples;
    std::vector<bool> m_usable;
    std::vector<int> m_pixels;
};

} // namespace

QImage undoBilinearEnlargement(const QImage &enlarged, QSize size)
{
    if (size.isEmpty() || enlarged.size() != size * 2)
        return {};
    const QImage source = enlarged.convertToFormat(QImage::Format_ARGB32);
    std::array<Channel, 3> channels { Channel(source, size, 16), Channel(source, size, 8),
                                      Channel(source, size, 0) };
    for (Channel &channel : channels)
        channel.solve();
    QImage result(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] =
                qRgb(channels[0].value(x, y), channels[1].value(x, y), channels[2].value(x, y));
    }
    return result;
}

} // namespace pictarra::plugins
