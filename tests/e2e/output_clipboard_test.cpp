// The clipboard service on the real X clipboard: another program (xclip) reads back exactly the
// PNG the encoder made, and a write the X server refuses is reported, not passed off as done.
#include "app/services/clipboard_service.h"
#include "app/services/png_encoder.h"
#include "plugins/clipboard/qt_clipboard.h"
#include "plugins/x11/xcb_util.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

using pictarra::app::ClipboardError;
using pictarra::app::ClipboardService;
using pictarra::e2e::waitUntil;
using pictarra::e2e::XDisplay;
using pictarra::plugins::QtClipboard;

namespace {

QString xclip()
{
    return QStandardPaths::findExecutable(QStringLiteral("xclip"));
}

struct Read
{
    bool ok = false;
    QByteArray bytes;
};

// Reads the clipboard as another program would, while our event loop keeps serving it.
Read readClipboard(const QString &target)
{
    QProcess process;
    process.start(xclip(),
                  { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                    target, QStringLiteral("-o") });
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; })) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return { process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardOutput() };
}

QImage finalPicture()
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(242, 242, 245));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 1280, 720);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 120, 60));
    painter.fillRect(QRect(600, 80, 600, 400), gradient);
    painter.setPen(QPen(QColor(230, 40, 40), 6));
    painter.drawRect(QRect(100, 100, 300, 200));
    painter.drawText(QPoint(120, 600), QStringLiteral("Copied from Pictarra"));
    return image;
}

class OutputClipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(pictarra::plugins::x11::connection(), nullptr)
            << "needs a QApplication on the xcb platform";
        ASSERT_FALSE(xclip().isEmpty()) << "xclip is part of the test desktop";
    }
    void TearDown() override
    {
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(2000);
        }
    }

    QtClipboard plugin;
    ClipboardService clipboard { &plugin };
    QProcess holder; // another program holding the clipboard
};

} // namespace

TEST_F(OutputClipboard, AnotherProgramGetsThePngByteForByteAndThenTheLink)
{
    const QByteArray png = pictarra::app::encodePng(finalPicture());
    ASSERT_TRUE(clipboard.copyPng(png));

    const Read targets = readClipboard(QStringLiteral("TARGETS"));
    ASSERT_TRUE(targets.ok);
    EXPECT_TRUE(targets.bytes.split('\n').contains("image/png")) << targets.bytes.toStdString();
    const Read image = readClipboard(QStringLiteral("image/png"));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.bytes, png);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(image.bytes, "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), finalPicture());

    // An upload puts the link there last: it replaces the picture.
    const QString link = QStringLiteral("https://files.example.test/abc123.png");
    clipboard.copyText(link);
    const Read text = readClipboard(QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(QString::fromUtf8(text.bytes), link);
    const Read after = readClipboard(QStringLiteral("TARGETS"));
    EXPECT_FALSE(after.bytes.split('\n').contains("image/png")) << after.bytes.toStdString();
}

TEST_F(OutputClipboard, AWriteTheServerRefusesIsAnErrorWithAReason)
{
    ASSERT_TRUE(clipboard.copyPng(QByteArray("first")));
    XDisplay display;
    const xcb_window_t ours = display.selectionOwner("CLIPBOARD");
    ASSERT_NE(ours, xcb_window_t(XCB_WINDOW_NONE));

    // Another program takes the clipboard after the last event we have seen (the user copied
    // elsewhere while we were busy): the server keeps it there and ignores our older claim.
    holder.start(xclip(),
                 { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                   QStringLiteral("-quiet") });
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("held by another program");
    ASSERT_TRUE(holder.waitForBytesWritten());
    holder.closeWriteChannel();
    xcb_window_t owner = ours;
    for (int i = 0; i < 500 && (owner == ours || owner == XCB_WINDOW_NONE); ++i) {
        QThread::msleep(10); // no Qt events in between
        owner = display.selectionOwner("CLIPBOARD");
    }
    ASSERT_NE(owner, ours) << "xclip never took the clipboard";

    try {
        clipboard.copyPng(QByteArray("second"));
        FAIL() << "the refused write was reported as done";
    } catch (const ClipboardError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("another program took the clipboard in the meantime"));
    }
    EXPECT_EQ(display.selectionOwner("CLIPBOARD"), owner);
    EXPECT_EQ(readClipboard(QStringLiteral("UTF8_STRING")).bytes, "held by another program");

    // Once our event loop has seen the other program's claim, a new Copy wins again.
    ASSERT_TRUE(clipboard.copyPng(QByteArray("third")));
    EXPECT_EQ(readClipboard(QStringLiteral("image/png")).bytes, "third");
}

TEST(OutputClipboardAbsent, NoClipboardMeansNotSupportedForThePictureAndAnErrorForText)
{
    ClipboardService none(nullptr);
    EXPECT_FALSE(none.copyPng(QByteArray("png")));
    EXPECT_THROW(none.copyText(QStringLiteral("link")), ClipboardError);
}
