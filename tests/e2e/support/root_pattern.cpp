/*
 * Draws a test picture whose colours encode the pixel position and installs it as the root
 * window's background. paintRootPattern uploads the image from patternImage into a server-side
 * pixmap, strip by strip, then repaints the root from it. Tests can call patternImage with the
 * same size to know what the bare desktop should look like.
 */
#include "tests/e2e/support/root_pattern.h"

#include "tests/e2e/support/x_display.h"

#include <algorithm>

namespace pictarra::e2e {

QImage patternImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const uint32_t r = static_cast<uint32_t>(x) & 0xff;
            const uint32_t g = static_cast<uint32_t>(y) & 0xff;
            // Red and green repeat after 256 pixels, so blue mixes in the number of the 256-pixel
            // block: (0,0) has blue 0, while (256,0) has the same red and green but blue 37.
            const uint32_t b = ((static_cast<uint32_t>(x) >> 8) * 37 +
                                (static_cast<uint32_t>(y) >> 8) * 91 + ((x ^ y) & 0x0f)) &
                0xff;
            row[x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

void paintRootPattern(XDisplay &display)
{
    xcb_connection_t *conn = display.connection();
    const QSize size = display.screenSize();
    const QImage image = patternImage(size);

    const xcb_pixmap_t pixmap = xcb_generate_id(conn);
    // The depth has to equal the root window's, or the server refuses the pixmap as its
    // background.
    xcb_create_pixmap(conn, 24, pixmap, display.root(), static_cast<uint16_t>(size.width()),
                      static_cast<uint16_t>(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(conn);
    xcb_create_gc(conn, gc, pixmap, 0, nullptr);
    // Strips small enough for a plain request, whatever the server's big-request limit.
    const int rowsPerStrip = std::max(1, (200 * 1024) / (size.width() * 4));
    // At a width of 1920 a row takes 7680 bytes, so a strip holds 26 rows or 199680 bytes, below
    // the 262140 bytes of a plain request. A height of 1080 gives 41 full strips and a last one of
    // 14 rows.
    for (int y = 0; y < size.height(); y += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, size.height() - y);
        // Sends several rows from one pointer, which works because 32-bit rows have no padding
        // between them.
        xcb_put_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                      static_cast<uint16_t>(size.width()), static_cast<uint16_t>(rows), 0,
                      static_cast<int16_t>(y), 0, 24,
                      static_cast<uint32_t>(rows * size.width() * 4), image.constScanLine(y));
    }
    const uint32_t background = pixmap;
    xcb_change_window_attributes(conn, display.root(), XCB_CW_BACK_PIXMAP, &background);
    // Setting the attribute repaints nothing by itself. A width and height of 0 clear the whole
    // window, which draws the new background.
    xcb_clear_area(conn, 0, display.root(), 0, 0, 0, 0);
    xcb_free_gc(conn, gc);
    // The server keeps the pixmap's contents for as long as the background uses them; only the id
    // is given up here.
    xcb_free_pixmap(conn, pixmap);
    display.sync();
}

} // namespace pictarra::e2e
