#include "plugins/screen/bilinear_undo.h"
#include "plugins/screen/portal_picture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace pictarra::plugins;

namespace {

QImage noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xFF000000u | (random.generate() & 0xFFFFFFu));
    return image;
}

// What the desktop measured here does to a monitor of scale 1 in a picture at scale 2: a
// bilinear 2x enlargement, rounded down, with transparency beyond the monitor's edges.
QImage enlargeLikeTheDesktop(const QImage &source)
{
    const int w = source.width(), h = source.height();
    auto at = [&](int x, int y, int shift) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        return int((source.pixel(x, y) >> shift) & 0xFF);
    };
    QImage out(w * 2, h * 2, QImage::Format_ARGB32);
    for (int sy = 0; sy < 2 * h; ++sy) {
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
            // Edge samples took in transparency: marked so, their colour is not used.
            out.setPixel(sx, sy, qRgba(channel[0], channel[1], channel[2], inside ? 255 : 0x8f));
        }
    }
    return out;
}

} // namespace

TEST(PortalPicture, EachMonitorComesOutOfTheLayoutPictureAtItsOwnSize)
{
    // A 1280x720 monitor of scale 1 with a 640x360 one of scale 2 to its right, in a picture at
    // the largest scale; the same layout in a picture at scale 1; and one monitor alone.
    const QImage right = noise(QSize(1280, 720), 2);
    QImage atTwo(3840, 1440, QImage::Format_ARGB32);
    atTwo.fill(Qt::transparent);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            atTwo.setPixel(2560 + x, y, right.pixel(x, y));
    const PortalPicture mixed { atTwo, QRect(0, 0, 1920, 720) };
    EXPECT_DOUBLE_EQ(mixed.pictureScale(), 2.0);
    EXPECT_EQ(mixed.sourceRect(QRect(1280, 0, 640, 360)), QRect(2560, 0, 1280, 720));
    EXPECT_EQ(mixed.monitorPixels(QRect(1280, 0, 640, 360), 2.0), right);
    EXPECT_EQ(mixed.monitorPixels(QRect(0, 0, 1280, 720), 1.0).size(), QSize(1280, 720));

    const QImage single = noise(QSize(800, 600), 3);
    const PortalPicture alone { single, QRect(0, 0, 800, 600) };
    EXPECT_EQ(alone.monitorPixels(QRect(0, 0, 800, 600), 1.0), single);

    // A monitor the picture does not reach gives nothing rather than a wrong part.
    EXPECT_TRUE(alone.monitorPixels(QRect(800, 0, 800, 600), 1.0).isNull());
    const PortalPicture empty { QImage(), QRect(0, 0, 800, 600) };
    EXPECT_TRUE(empty.monitorPixels(QRect(0, 0, 800, 600), 1.0).isNull());
}

TEST(PortalPicture, AMonitorEnlargedByTheDesktopComesBackNearlyExactly)
{
    // Noise is the hardest case: no pixel repeats a neighbour.
    const QImage original = noise(QSize(160, 90), 7);
    const QImage enlarged = enlargeLikeTheDesktop(original);
    const QImage back = undoBilinearEnlargement(enlarged, original.size());
    ASSERT_EQ(back.size(), original.size());
    int exact = 0, worst = 0;
    for (int y = 0; y < original.height(); ++y) {
        for (int x = 0; x < original.width(); ++x) {
            const QRgb a = back.pixel(x, y), b = original.pixel(x, y);
            const int diff =
                std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                           std::abs(qBlue(a) - qBlue(b)) });
            exact += diff == 0;
            worst = std::max(worst, diff);
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_GE(exact, original.width() * original.height() * 2 / 3);

    // A plain reduction of the same picture is far off: the undoing is what makes it close.
    const QImage reduced =
        enlarged.scaled(original.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int reducedWorst = 0;
    for (int y = 1; y + 1 < original.height(); ++y)
        for (int x = 1; x + 1 < original.width(); ++x)
            reducedWorst = std::max(
                reducedWorst, std::abs(qRed(reduced.pixel(x, y)) - qRed(original.pixel(x, y))));
    EXPECT_GT(reducedWorst, 20);

    // Through the layout picture, the same.
    QImage atTwo(enlarged.width() + 40, enlarged.height(), QImage::Format_ARGB32);
    atTwo.fill(Qt::transparent);
    for (int y = 0; y < enlarged.height(); ++y)
        for (int x = 0; x < enlarged.width(); ++x)
            atTwo.setPixel(x, y, enlarged.pixel(x, y));
    const PortalPicture mixed { atTwo, QRect(0, 0, 180, 90) };
    EXPECT_EQ(mixed.monitorPixels(QRect(0, 0, 160, 90), 1.0), back);
    EXPECT_TRUE(undoBilinearEnlargement(enlarged, QSize(100, 90)).isNull());
}
