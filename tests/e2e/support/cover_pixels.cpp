/*
 * Checks, by polling screen grabs, that a monitor shows a known picture untouched in some places
 * and dimmed in others. The region helpers work out from a selection and the program's scale which
 * pixels can be judged, leaving out a band on both sides of the selection's edges. The wait then
 * compares each grab with the earlier picture until one matches or the wait runs out.
 */
#include "tests/e2e/support/cover_pixels.h"

#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <string>

namespace pictarra::e2e {

namespace {

// How far the selection's glow and outline reach from its edges, in logical pixels, with room
// for rounding.
constexpr double kGlowReach = 24;
// Rounding of the blend.
constexpr int kTolerance = 2;

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= kTolerance &&
        std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
        std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

std::string hex(QRgb c)
{
    // The mask drops alpha and the padding keeps leading zeros, so 0xFF000080 prints as 000080.
    return QString::number(c & 0xffffff, 16).rightJustified(6, u'0').toStdString();
}

} // namespace

double programScale()
{
    // An unset or unparsable variable leaves `ok` false; that, zero and negative values all give
    // 1.
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

QRgb dimmedPixel(QRgb pixel)
{
    constexpr double alpha = 140 / 255.0; // 0.55 as an 8-bit alpha
    // White comes out as (117, 126, 129): 255 * 115/255 is 115, plus 140/255 of 4, 20 and 26,
    // rounded.
    auto mix = [&](int under, int over) {
        return int(std::lround(under * (1 - alpha) + over * alpha));
    };
    return qRgb(mix(qRed(pixel), 0x04), mix(qGreen(pixel), 0x14), mix(qBlue(pixel), 0x1A));
}

::testing::AssertionResult waitForCoverPixels(XDisplay &display, const QRect &monitor,
                                              const QImage &before, const QRegion &exact,
                                              const QRegion &dimmed)
{
    // Outlives the attempts, so a failure reports what the last failed grab showed.
    std::string problem;
    auto check = [&] {
        const QImage shown = display.grab(monitor);
        // The loops below index both images with the same coordinates, so the sizes must agree
        // before any row is read.
        if (shown.size() != before.size()) {
            problem =
                "grabbed " + std::to_string(shown.width()) + "x" + std::to_string(shown.height());
            return false;
        }
        auto first = [&](const QRegion &region, bool exactly) {
            for (const QRect &r : region) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    // Reading rows as QRgb needs 32-bit pixels in both images, and the regions
                    // must lie inside them: nothing here clips.
                    const auto *got = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
                    const auto *was = reinterpret_cast<const QRgb *>(before.constScanLine(y));
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const QRgb want = exactly ? was[x] : dimmedPixel(was[x]);
                        // Alpha is left out of both comparisons; only the dimmed one allows for
                        // rounding.
                        if (exactly ? (got[x] & 0xffffff) != (want & 0xffffff)
                                    : !near(got[x], want)) {
                            problem = std::string(exactly ? "exact" : "dimmed") + " pixel at " +
                                std::to_string(x) + "," + std::to_string(y) + " is #" +
                                hex(got[x]) + ", expected #" + hex(want) + " (picture #" +
                                hex(was[x]) + ")";
                            return false;
                        }
                    }
                }
            }
            return true;
        };
        return first(exact, true) && first(dimmed, false);
    };
    if (waitUntil(check))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << problem << " on the monitor at " << monitor.x() << "," << monitor.y();
}

QRect hintArea(QSize size)
{
    // Centred, 24 logical pixels from the top; the longest hint is well under 560 wide and 60
    // high.
    const double s = programScale();
    const int width = int(std::ceil(560 * s));
    return QRect((size.width() - width) / 2, 0, width, int(std::ceil(90 * s)));
}

QRegion dimmedAround(QSize size, const QRect &region)
{
    // Rounded up, so a fractional scale never narrows the band: at 1.25 it is 30 pixels. The
    // hint's area is not taken out here.
    const int reach = int(std::ceil(kGlowReach * programScale()));
    return QRegion(QRect(QPoint(0, 0), size)) -
        QRegion(region.adjusted(-reach, -reach, reach, reach));
}

QRect untouchedInside(const QRect &region)
{
    // A region no wider or higher than twice the reach (48 pixels at scale 1) leaves an empty
    // rectangle, with no pixels to compare.
    const int reach = int(std::ceil(kGlowReach * programScale()));
    return region.adjusted(reach, reach, -reach, -reach);
}

} // namespace pictarra::e2e
