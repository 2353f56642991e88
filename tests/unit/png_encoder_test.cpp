// The PNG encoder's output decoded by libpng (strict about CRCs and the zlib checksum) and by
// Qt's reader, compared pixel for pixel with the picture that went in.
#include "app/services/png_encoder.h"
#include "tests/support/await_outcome.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using pictarra::app::encodePng;
using pictarra::app::encodePngAsync;
using pictarra::app::PngEncodeError;
using pictarra::app::PngEncodeOptions;

namespace {

// Flat areas, runs and noise, so both run-length matches and literals occur.
QImage testPicture(int width, int height, QImage::Format format, bool translucent)
{
    // Drawn as ARGB32 whatever the target format, because the loop writes whole QRgb values into
    // the rows.
    QImage image(width, height, QImage::Format_ARGB32);
    // Seeding from the size gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(width * 7919 + height);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Cells of 7 by 5 pixels, one in three of them flat. Pixel (0, 0) is flat, so the
            // one-pixel translucent case has alpha 128.
            const bool flat = (x / 7 + y / 5) % 3 == 0;
            // Drawn for flat pixels too, which keeps the noise at a given position the same with
            // and without translucency.
            const quint32 noise = random();
            int alpha = 255;
            if (translucent)
                alpha = (x + y) % 4 == 0 ? 0 : int(noise >> 24);
            // Noise pixels of alpha 0 keep their random colour. In straight ARGB32 that colour has
            // to survive encoding as well.
            row[x] = flat ? qRgba(40, 90, 200, translucent ? 128 : 255)
                          : qRgba(int(noise & 0xFF), int((noise >> 8) & 0xFF),
                                  int((noise >> 16) & 0xFF), alpha);
        }
    }
    // Conversion to a premultiplied format rounds the colours, so callers compare with the
    // returned picture and not with the values drawn above.
    return image.convertToFormat(format);
}

struct Decoded
{
    QImage image; // ARGB32
    bool hasAlpha = false;
    QString error;
};

Decoded decodeWithLibpng(const QByteArray &png)
{
    png_image reader {};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, png.constData(), std::size_t(png.size())))
        return { {}, false, QString::fromUtf8(reader.message) };
    Decoded decoded;
    // Read before the format is overwritten below: until then it describes the file, afterwards
    // the layout asked of libpng.
    decoded.hasAlpha = (reader.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // BGRA in memory is QImage's ARGB32 on little-endian machines.
    reader.format = PNG_FORMAT_BGRA;
    decoded.image = QImage(int(reader.width), int(reader.height), QImage::Format_ARGB32);
    // The stride counts components, which are single bytes in this format, so bytesPerLine fits as
    // it is.
    if (!png_image_finish_read(&reader, nullptr, decoded.image.bits(),
                               png_int_32(decoded.image.bytesPerLine()), nullptr))
        return { {}, false, QString::fromUtf8(reader.message) };
    return decoded;
}

// What a lossless PNG must give back: straight (not premultiplied) ARGB.
QImage expectedPixels(const QImage &image)
{
    // For premultiplied input this divides the colours by alpha and rounds, and the encoder has to
    // reach the same values.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Index of the first differing pixel, or -1.
qsizetype firstDifference(const QImage &a, const QImage &b)
{
    // A size mismatch counts as a difference at pixel 0, so the row loop below never reads past
    // the smaller picture.
    if (a.size() != b.size())
        return 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (ra[x] != rb[x])
                return qsizetype(y) * a.width() + x;
    }
    return -1;
}

struct RoundTripCase
{
    const char *name;
    QSize size;
    QImage::Format format;
    bool translucent;
    // Given in braces as compression level, threads and rows per stripe: { 1, 3, 1 } is level 1,
    // three threads, one row to a stripe.
    PngEncodeOptions options;
};

class PngRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

} // namespace

TEST_P(PngRoundTrip, DecodersGiveBackEveryPixel)
{
    const RoundTripCase &c = GetParam();
    const QImage input = testPicture(c.size.width(), c.size.height(), c.format, c.translucent);
    const QByteArray png = encodePng(input, c.options);

    const Decoded decoded = decodeWithLibpng(png);
    ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    // Follows the pixels, not the format: an ARGB32 picture with every alpha at 255 must come out
    // without an alpha channel.
    EXPECT_EQ(decoded.hasAlpha, c.translucent) << "opaque pictures are written as RGB";
    const QImage expected = expectedPixels(input);
    EXPECT_EQ(firstDifference(decoded.image, expected), -1);

    // A second, separate reader setup, through Qt's own PNG plugin, has to agree with the direct
    // libpng read.
    QImage viaQt;
    ASSERT_TRUE(viaQt.loadFromData(png, "PNG"));
    EXPECT_EQ(firstDifference(viaQt.convertToFormat(QImage::Format_ARGB32), expected), -1);
}

// The sizes aim at stripe edges: 300 rows in stripes of 7 leave a last one of 6, and 3 rows in
// stripes of 2 give two stripes for eight threads. The names become parts of the test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PngRoundTrip,
    ::testing::Values(
        RoundTripCase { "OnePixel", { 1, 1 }, QImage::Format_RGB32, false, {} },
        RoundTripCase { "OnePixelTranslucent", { 1, 1 }, QImage::Format_ARGB32, true, {} },
        RoundTripCase {
            "OddSizeOneRowStripes", { 37, 23 }, QImage::Format_RGB32, false, { 1, 3, 1 } },
        RoundTripCase { "TallAndThin", { 1, 300 }, QImage::Format_RGB32, false, { 1, 2, 7 } },
        RoundTripCase { "WideAndFlat", { 3001, 2 }, QImage::Format_RGB32, false, {} },
        RoundTripCase {
            "OpaqueArgbIsWrittenAsRgb", { 64, 48 }, QImage::Format_ARGB32, false, { 1, 2, 5 } },
        RoundTripCase { "StraightAlpha", { 129, 65 }, QImage::Format_ARGB32, true, { 1, 2, 4 } },
        RoundTripCase { "PremultipliedAlpha",
                        { 77, 31 },
                        QImage::Format_ARGB32_Premultiplied,
                        true,
                        { 1, 2, 3 } },
        RoundTripCase { "OtherFormatIsConverted", { 50, 40 }, QImage::Format_RGB888, false, {} },
        RoundTripCase { "AutomaticStripes", { 1000, 700 }, QImage::Format_RGB32, false, {} },
        RoundTripCase {
            "MoreThreadsThanStripes", { 20, 3 }, QImage::Format_RGB32, false, { 1, 8, 2 } },
        RoundTripCase { "BestCompression", { 90, 60 }, QImage::Format_RGB32, false, { 9, 2, 16 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PngEncoder, StripesMakeTheSameFileWhateverTheNumberOfThreads)
{
    const QImage input = testPicture(301, 203, QImage::Format_RGB32, false);
    // Rows per stripe stay at 10 in all three calls, so just the thread count varies. The 203 rows
    // make 21 stripes, the last of 3 rows, and they must be joined in picture order whichever
    // thread finishes first.
    const QByteArray one = encodePng(input, { 1, 1, 10 });
    EXPECT_EQ(encodePng(input, { 1, 2, 10 }), one);
    EXPECT_EQ(encodePng(input, { 1, 7, 10 }), one);
}

TEST(PngEncoder, PremultipliedOpaquePictureIsRgbAndFullyTransparentPixelsStayTransparent)
{
    QImage input(16, 16, QImage::Format_ARGB32_Premultiplied);
    input.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is encoded and, further down, filled
        // again.
        QPainter painter(&input);
        painter.fillRect(QRect(4, 4, 8, 8), QColor(10, 200, 30));
    }
    const Decoded decoded = decodeWithLibpng(encodePng(input));
    ASSERT_TRUE(decoded.error.isEmpty());
    EXPECT_TRUE(decoded.hasAlpha);
    // Alpha 0 leaves nothing to divide the premultiplied colour by; the pixel has to come back as
    // zero in all four channels.
    EXPECT_EQ(decoded.image.pixel(0, 0), 0u);
    EXPECT_EQ(decoded.image.pixel(8, 8), qRgb(10, 200, 30));

    // The format still has an alpha channel, but now no pixel uses it, so the same image object
    // must be written as RGB.
    input.fill(QColor(1, 2, 3));
    const Decoded opaque = decodeWithLibpng(encodePng(input));
    EXPECT_FALSE(opaque.hasAlpha);
    EXPECT_EQ(opaque.image.pixel(15, 15), qRgb(1, 2, 3));
}

TEST(PngEncoder, OneTranslucentPixelInTheLastStripeMakesItRgba)
{
    for (const QImage::Format format :
         { QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied }) {
        QImage input = testPicture(45, 30, QImage::Format_ARGB32, false);
        // The last pixel of the last of 15 stripes. PNG states the colour type in its header,
        // ahead of the pixel data, so the whole picture has to be examined before the first stripe
        // can be laid out.
        input.setPixel(44, 29, qRgba(200, 100, 50, 128));
        input = input.convertToFormat(format);
        const Decoded decoded = decodeWithLibpng(encodePng(input, { 1, 3, 2 }));
        ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
        EXPECT_TRUE(decoded.hasAlpha) << format;
        EXPECT_EQ(firstDifference(decoded.image, expectedPixels(input)), -1) << format;
    }
}

TEST(PngEncoder, FlatPictureCompressesToAFewBytes)
{
    QImage input(1920, 1080, QImage::Format_RGB32);
    input.fill(QColor(30, 30, 36));
    const QByteArray png = encodePng(input);
    // The raw pixels take 1920 * 1080 * 3 = 6,220,800 bytes. SUB subtracts the pixel to the left,
    // so after the first pixel of a row the rest is zeros.
    EXPECT_LT(png.size(), 20 * 1024) << "a flat desktop is runs of zeros after the SUB filter";
    const Decoded decoded = decodeWithLibpng(png);
    ASSERT_TRUE(decoded.error.isEmpty());
    EXPECT_EQ(decoded.image.pixel(1919, 1079), qRgb(30, 30, 36));
}

TEST(PngEncoder, EmptyPictureOrBadLevelIsAnError)
{
    EXPECT_THROW(encodePng(QImage()), PngEncodeError);
    // Qt makes a null image of a zero width, so this is empty despite its height of 5.
    EXPECT_THROW(encodePng(QImage(0, 5, QImage::Format_RGB32)), PngEncodeError);
    // The picture is valid here, which leaves the level as the reason to throw: zlib's levels end
    // at 9.
    EXPECT_THROW(encodePng(QImage(2, 2, QImage::Format_RGB32), { 10, 0, 0 }), PngEncodeError);
}

TEST(PngEncoder, AwaitableFormGivesTheSameBytesAndCarriesErrors)
{
    const QImage input = testPicture(640, 360, QImage::Format_RGB32, false);
    const auto encoded = pictarra::testing::waitForOutcome(encodePngAsync(input));
    ASSERT_TRUE(encoded.value) << encoded.errorText().toStdString();
    EXPECT_EQ(*encoded.value, encodePng(input));

    // The error has to arrive through the awaited outcome, with its text intact, and leave no
    // value behind.
    const auto failed = pictarra::testing::waitForOutcome(encodePngAsync(QImage()));
    EXPECT_FALSE(failed.value);
    EXPECT_EQ(failed.errorText(), QStringLiteral("the picture is empty"));
}

namespace {

// Smooth colour with grain in every pixel (a photograph) in the lower part, a flat desktop in
// the upper part: both kinds of stripe in one file.
QImage photoOverFlat(int width, int height, int flatRows, bool translucent)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(width + height);
    // The standard does not fix this distribution's algorithm, so the grain may differ between
    // standard libraries; the tests compare decoded pixels and size limits, not stored bytes.
    std::normal_distribution<double> grain(0, 5);
    // qRgba keeps the low eight bits of a channel, so without the clamp 256 would wrap round to 0.
    auto channel = [&](double base) { return std::clamp(int(base + grain(random)), 0, 255); };
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (y < flatRows) {
                row[x] = qRgb(236, 236, 240);
                continue;
            }
            const int alpha = translucent ? channel(200) : 255;
            row[x] = qRgba(channel(80 + 100.0 * x / width), channel(60 + 120.0 * y / height),
                           channel(170), alpha);
        }
    }
    return image;
}

} // namespace

TEST(PngEncoder, PhotographsDecodeExactlyAndShrinkWhateverTheThreads)
{
    for (const bool translucent : { false, true }) {
        // With 17 rows to a stripe, the 40 flat rows fill stripes 0 and 1 and end inside stripe 2,
        // which therefore holds both kinds of content.
        const QImage input = photoOverFlat(517, 301, 40, translucent);
        const QByteArray png = encodePng(input, { 1, 1, 17 });
        const Decoded decoded = decodeWithLibpng(png);
        ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.hasAlpha, translucent);
        EXPECT_EQ(firstDifference(decoded.image, expectedPixels(input)), -1) << translucent;
        // For the opaque picture 517 * 301 * 3 = 466,851 bytes, so the file must stay below
        // 350,138.
        const qsizetype raw = qsizetype(input.width()) * input.height() * (translucent ? 4 : 3);
        EXPECT_LT(png.size(), raw * 3 / 4) << "grain of a few levels needs about 5 bits a byte";
        EXPECT_EQ(encodePng(input, { 1, 2, 17 }), png);
        EXPECT_EQ(encodePng(input, { 1, 5, 17 }), png);
    }
}
