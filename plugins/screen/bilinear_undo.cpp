#include "plugins/screen/bilinear_undo.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pictarra::plugins {

namespace {

// Red, green and blue side by side (the fourth lane is unused), so that one step of a solve
// works on all three channels at once.
using Lanes = float __attribute__((vector_size(16)));

// The enlargement is separable: along a row, each pair of neighbouring source pixels (a, b) gives
// the two samples between them, (3a + b) / 4 and (a + 3b) / 4; the same down the columns. The two
// samples at either end also took in what lies beyond the monitor and are not used. The least
// squares source of one row of samples q solves (MᵀM) p = Mᵀ(4q), where M holds the weights
// (3, 1) and (1, 3) of each pair: MᵀM is tridiagonal, 10 at the ends and 20 inside on its
// diagonal, 6 beside it. Thomas' algorithm solves it: a forward half u[k] = r[k] - f[k] u[k - 1]
// and a backward half x[k] = s[k] u[k] - c[k] x[k + 1], with these factors for a fixed length.
class PairSolver
{
public:
    explicit PairSolver(int n)
        : m_scale(size_t(n))
        , m_carry(size_t(n))
        , m_forward(size_t(n))
    {
        float carry = 0;
        for (int k = 0; k < n; ++k) {
            const float diagonal = (k == 0 || k == n - 1) ? 10.0f : 20.0f;
            const float pivot = diagonal - 6.0f * carry;
            m_forward[size_t(k)] = k > 0 ? 6.0f * m_scale[size_t(k) - 1] : 0.0f;
            m_scale[size_t(k)] = 1.0f / pivot;
            carry = 6.0f / pivot;
            m_carry[size_t(k)] = carry;
        }
    }

    // Solves in place: `values` holds Mᵀ(4q) on entry and the solution on return.
    void solve(Lanes *values) const
    {
        const int n = int(m_scale.size());
        for (int k = 1; k < n; ++k)
            values[k] -= m_forward[size_t(k)] * values[k - 1];
        values[n - 1] *= m_scale[size_t(n) - 1];
        for (int k = n - 2; k >= 0; --k)
            values[k] = values[k] * m_scale[size_t(k)] - m_carry[size_t(k)] * values[k + 1];
    }

    // The same for two rows at once: the steps of one row wait on each other, those of two don't.
    void solveTwo(Lanes *first, Lanes *second) const
    {
        const int n = int(m_scale.size());
        for (int k = 1; k < n; ++k) {
            first[k] -= m_forward[size_t(k)] * first[k - 1];
            second[k] -= m_forward[size_t(k)] * second[k - 1];
        }
        first[n - 1] *= m_scale[size_t(n) - 1];
        second[n - 1] *= m_scale[size_t(n) - 1];
        for (int k = n - 2; k >= 0; --k) {
            first[k] = first[k] * m_scale[size_t(k)] - m_carry[size_t(k)] * first[k + 1];
            second[k] = second[k] * m_scale[size_t(k)] - m_carry[size_t(k)] * second[k + 1];
        }
    }

    float forward(int k) const { return m_forward[size_t(k)]; }
    float scale(int k) const { return m_scale[size_t(k)]; }
    float carry(int k) const { return m_carry[size_t(k)]; }

private:
    std::vector<float> m_scale;
    std::vector<float> m_carry;
    std::vector<float> m_forward;
};

// The desktop rounds each sample down. Screen content is mostly flat, where nothing is lost to
// the rounding, while on noise it loses 7.5/16 of a level on average: two thirds of that
// is added back, and settle() below takes care of the rest.
constexpr float kRoundingBack = 5.0f / 16.0f;

Lanes lanesOf(QRgb pixel)
{
    return Lanes { float(qRed(pixel)), float(qGreen(pixel)), float(qBlue(pixel)), 0.0f } +
        kRoundingBack;
}

QRgb pixelOf(Lanes value)
{
    auto level = [](float v) { return std::clamp(int(v + 0.5f), 0, 255); };
    return qRgb(level(value[0]), level(value[1]), level(value[2]));
}

// Writes the least squares source of the samples into `result`, rounded to whole levels.
//
// Down the columns first, on whole rows of samples at a time: the forward half runs row by row as
// the rows come in; the backward half runs over blocks of rows, each started a few rows past its
// end as if that row were the last. c is about 1/3, so after kLookahead rows what that start got
// wrong has shrunk below 255 / 3^12 of a level. Only a few rows are held instead of the whole
// picture, which on a busy machine costs more to allocate than to compute. Then across each row,
// where the solve is exact; two rows at a time, as each step waits on the one before it.
void solveLeastSquares(const QImage &enlarged, QImage &result)
{
    constexpr int kBlock = 16, kLookahead = 12, kHeld = kBlock + kLookahead;
    const int w = result.width(), h = result.height(), samplesWide = 2 * w;
    const PairSolver across(w), down(h);
    // The last four sample rows, by sy % 4.
    std::vector<Lanes> sampleRows(size_t(samplesWide) * 4);
    auto sampleRow = [&](int sy) { return &sampleRows[size_t(sy % 4) * samplesWide]; };
    // Rows of samples after the forward half down the columns, by source row y % kHeld.
    std::vector<Lanes> forwardRows(size_t(samplesWide) * kHeld);
    auto forwardRow = [&](int y) { return &forwardRows[size_t(y % kHeld) * samplesWide]; };
    // Rows solved down the columns, from the backward half, waiting to be solved across.
    std::vector<Lanes> downRows(size_t(samplesWide) * kHeld);
    std::vector<Lanes> below(static_cast<size_t>(samplesWide));
    std::vector<Lanes> acrossRows(size_t(w) * 2);
    int written = 0;

    // Mᵀ(4·) across: pixel k gets 3·q[2k+1] + q[2k+2] from its pair to the right and
    // q[2k-1] + 3·q[2k] from the one to the left.
    auto gatherAcross = [&](const Lanes *q, Lanes *out) {
        out[0] = 4.0f * (3.0f * q[1] + q[2]);
        for (int k = 1; k + 1 < w; ++k)
            out[k] = 4.0f * (3.0f * q[2 * k + 1] + q[2 * k + 2] + q[2 * k - 1] + 3.0f * q[2 * k]);
        out[w - 1] = 4.0f * (q[2 * w - 3] + 3.0f * q[2 * w - 2]);
    };
    auto writeRow = [&](int y, const Lanes *values) {
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int k = 0; k < w; ++k)
            out[k] = pixelOf(values[k]);
    };

    // The backward half from row `from` up to the first row not yet written; writes up to `end`.
    auto writeRows = [&](int from, int end) {
        for (int y = from; y >= written; --y) {
            const Lanes *u = forwardRow(y);
            const float scale = down.scale(y), carry = down.carry(y);
            if (y == from) {
                for (int k = 1; k < samplesWide - 1; ++k)
                    below[size_t(k)] = u[k] * scale;
            } else {
                for (int k = 1; k < samplesWide - 1; ++k)
                    below[size_t(k)] = u[k] * scale - carry * below[size_t(k)];
            }
            if (y < end)
                std::copy(below.begin(), below.end(),
                          downRows.begin() + ptrdiff_t(y - written) * samplesWide);
        }
        int y = written;
        for (; y + 1 < end; y += 2) {
            Lanes *first = &acrossRows[0], *second = &acrossRows[size_t(w)];
            gatherAcross(&downRows[size_t(y - written) * samplesWide], first);
            gatherAcross(&downRows[size_t(y + 1 - written) * samplesWide], second);
            across.solveTwo(first, second);
            writeRow(y, first);
            writeRow(y + 1, second);
        }
        if (y < end) {
            gatherAcross(&downRows[size_t(y - written) * samplesWide], &acrossRows[0]);
            across.solve(&acrossRows[0]);
            writeRow(y, &acrossRows[0]);
        }
        written = end;
    };

    for (int sy = 1; sy < 2 * h - 1; ++sy) {
        const auto *samples = reinterpret_cast<const QRgb *>(enlarged.constScanLine(sy));
        Lanes *row = sampleRow(sy);
        for (int k = 1; k < samplesWide - 1; ++k)
            row[k] = lanesOf(samples[k]);

        // Source row y is complete with sample row 2y + 2 (the last source row with 2y): it gets
        // 3·q[2y+1] + q[2y+2] from the pair below it and q[2y-1] + 3·q[2y] from the one above.
        if (sy % 2 == 1)
            continue;
        const int lastY = sy == 2 * h - 2 ? h - 1 : sy / 2 - 1;
        for (int y = sy / 2 - 1; y <= lastY; ++y) {
            Lanes *u = forwardRow(y);
            if (y == 0) {
                const Lanes *q1 = sampleRow(1), *q2 = sampleRow(2);
                for (int k = 1; k < samplesWide - 1; ++k)
                    u[k] = 4.0f * (3.0f * q1[k] + q2[k]);
            } else {
                const Lanes *q0 = sampleRow(2 * y - 1), *q1 = sampleRow(2 * y);
                const Lanes *above = forwardRow(y - 1);
                const float forward = down.forward(y);
                if (y + 1 < h) {
                    const Lanes *q2 = sampleRow(2 * y + 1), *q3 = sampleRow(2 * y + 2);
                    for (int k = 1; k < samplesWide - 1; ++k)
                        u[k] = 4.0f * (q0[k] + 3.0f * q1[k] + 3.0f * q2[k] + q3[k]) -
                            forward * above[k];
                } else {
                    for (int k = 1; k < samplesWide - 1; ++k)
                        u[k] = 4.0f * (q0[k] + 3.0f * q1[k]) - forward * above[k];
                }
            }
            if (y == h - 1)
                writeRows(h - 1, h);
            else if (y - written + 1 == kHeld)
                writeRows(y, written + kBlock);
        }
    }
}

// Brings the rounded source into agreement with the samples: each sample is the rounded-down
// blend of four pixels, the one it belongs to at 9/16, so that pixel must lie in a range a little
// under two levels wide given its three neighbours. A level outside the ranges of its pixel's own
// four samples moves to the nearest level inside them. Only fully
// opaque samples count: the others took in what lies beyond the monitor.
void settle(const QImage &enlarged, QImage &result)
{
    const int w = result.width(), h = result.height();
    auto unpack = [](QRgb pixel) {
        return Lanes { float(qRed(pixel)), float(qGreen(pixel)), float(qBlue(pixel)), 0.0f };
    };
    // Whole levels as floats: rows y - 1 (settled), y and y + 1.
    std::array<std::vector<Lanes>, 3> levels;
    for (auto &row : levels)
        row.resize(size_t(w));
    auto load = [&](int y, std::vector<Lanes> &row) {
        const auto *pixels = reinterpret_cast<const QRgb *>(result.constScanLine(y));
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = unpack(pixels[x]);
    };
    // floor(v / 9) for v > -2304, by truncating a positive number.
    auto floorNinth = [](Lanes v) {
        using Whole = int __attribute__((vector_size(16)));
        return __builtin_convertvector(
                   __builtin_convertvector((v + 9.0f * 256.0f) * (1.0f / 9.0f), Whole), Lanes) -
            256.0f;
    };

    load(0, levels[2]);
    for (int y = 0; y < h; ++y) {
        std::swap(levels[0], levels[1]);
        std::swap(levels[1], levels[2]);
        if (y + 1 < h)
            load(y + 1, levels[2]);
        std::vector<Lanes> &own = levels[1];
        const std::array<const QRgb *, 2> samples {
            reinterpret_cast<const QRgb *>(enlarged.constScanLine(2 * y)),
            reinterpret_cast<const QRgb *>(enlarged.constScanLine(2 * y + 1))
        };
        for (int x = 0; x < w; ++x) {
            Lanes low = Lanes {} + 0.0f, high = Lanes {} + 255.0f;
            for (int dy = 0; dy < 2; ++dy) {
                const int ny = dy ? y + 1 : y - 1;
                if (ny < 0 || ny >= h)
                    continue;
                const std::vector<Lanes> &vertical = levels[size_t(dy ? 2 : 0)];
                for (int dx = 0; dx < 2; ++dx) {
                    const int nx = dx ? x + 1 : x - 1;
                    const QRgb sample = samples[size_t(dy)][2 * x + dx];
                    if (nx < 0 || nx >= w || qAlpha(sample) != 255)
                        continue;
                    const Lanes others = 3.0f * (own[size_t(nx)] + vertical[size_t(x)]) +
                        vertical[size_t(nx)];
                    // 16·sample <= 9·own + others <= 16·sample + 15; a half keeps the division
                    // clear of rounding.
                    const Lanes base = 16.0f * unpack(sample) - others;
                    const Lanes atLeast = floorNinth(base + 8.5f), atMost = floorNinth(base + 15.5f);
                    low = atLeast > low ? atLeast : low;
                    high = atMost < high ? atMost : high;
                }
            }
            const Lanes current = own[size_t(x)];
            const Lanes clamped = current < low ? low : (current > high ? high : current);
            // Samples that disagree (a neighbour is still off) leave it between their bounds.
            const Lanes between = current < high ? high : (current > low ? low : current);
            own[size_t(x)] = low <= high ? clamped : between;
        }
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = qRgb(int(own[size_t(x)][0]), int(own[size_t(x)][1]), int(own[size_t(x)][2]));
    }
}

} // namespace

QImage undoBilinearEnlargement(const QImage &enlarged, QSize size)
{
    if (size.isEmpty() || enlarged.size() != size * 2)
        return {};
    // A single row or column has no pair of pixels to undo in one direction.
    if (size.width() < 2 || size.height() < 2)
        return enlarged.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    const QImage source = enlarged.format() == QImage::Format_ARGB32 ||
            enlarged.format() == QImage::Format_RGB32
        ? enlarged
        : enlarged.convertToFormat(QImage::Format_ARGB32);
    QImage result(size, QImage::Format_RGB32);
    solveLeastSquares(source, result);
    settle(source, result);
    return result;
}

} // namespace pictarra::plugins
