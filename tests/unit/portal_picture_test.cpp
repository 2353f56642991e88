#include "plugins/screen/bilinear_undo.h"
#include "plugins/screen/portal_picture.h"
#include "tests/support/desktop_enlargement.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace pictarra::plugins;
using pictarra::testing::closeness;
using pictarra::testing::Closeness;
using pictarra::testing::enlargeLikeTheDesktop;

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

// Flat panels with hard edges and a line of text, as most of a desktop is.
QImage panels(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(34, 38, 46));
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(size.width() / 5, size.height() / 4), size / 2),
                     QColor(246, 245, 240));
    painter.fillRect(0, 0, size.width(), 3, QColor(200, 40, 90));
    painter.setPen(Qt::black);
    painter.drawText(QPoint(size.width() / 5 + 4, size.height() / 2), "Kq7 wavy gm");
    return image;
}

QImage flat(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / size.width(), y * 255 / size.height(),
                                (x + y) * 127 / (size.width() + size.height())));
    return image;
}

TEST(PortalPicture, AMonitorEnlargedByTheDesktopComesBackNearlyExactly)
{
    struct Case
    {
        const char *name;
        QImage original;
        double exact;
        int worst;
    };
    // Noise is the hardest case: no pixel repeats a neighbour. The smallest sizes have the
    // fewest samples per pixel and catch a row or column out of place.
    const Case cases[] = {
        { "noise", noise(QSize(160, 90), 7), 0.9, 1 },
        { "panels and text", panels(QSize(160, 90)), 0.99, 1 },
        { "gradient", gradient(QSize(300, 40)), 0.9, 1 },
        { "three by two", noise(QSize(3, 2), 5), 0.25, 3 },
        { "flat two by two", flat(QSize(2, 2), QColor(90, 91, 92)), 1.0, 0 },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const QImage back =
            undoBilinearEnlargement(enlargeLikeTheDesktop(item.original), item.original.size());
        ASSERT_EQ(back.size(), item.original.size());
        const Closeness found = closeness(back, item.original);
        EXPECT_GE(found.exact, item.exact);
        EXPECT_LE(found.worst, item.worst);
    }
}

TEST(PortalPicture, AnEnlargedMonitorComesOutOfTheLayoutPictureUndone)
{
    const QImage original = noise(QSize(160, 90), 7);
    const QImage enlarged = enlargeLikeTheDesktop(original);
    const QImage back = undoBilinearEnlargement(enlarged, original.size());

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
