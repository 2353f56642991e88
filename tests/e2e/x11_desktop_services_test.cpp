// The desktop services behind the light/dark preference and the file dialogs: the appearance
// plugin against a settings portal on the session bus (and without one), the file selector with
// Qt's own dialog.
#include "plugins/appearance/qt_appearance.h"
#include "plugins/file_selector/qt_file_selector.h"
#include "tests/e2e/support/wait.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFileDialog>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using pictarra::e2e::waitUntil;
using pictarra::plugins::Brightness;
using pictarra::plugins::QtAppearance;
using pictarra::plugins::QtFileSelector;

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The Settings interface of the desktop portal, serving one colour-scheme value. It answers from
// a thread of its own on a connection of its own, as a separate portal process would, so the
// plugin's blocking read gets its answer.
class PortalSettings final : public QDBusVirtualObject
{
public:
    std::atomic<uint> colorScheme { 0 };
    std::atomic<int> reads { 0 };

    QString introspect(const QString &) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.Settings\">"
            "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
            "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/>"
            "<arg type=\"v\"/></signal></interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kSettingsInterface || message.member() != "ReadOne")
            return false;
        ++reads;
        const QList<QVariant> args = message.arguments();
        if (args.size() == 2 && args[0].toString() == kGroup && args[1].toString() == kKey) {
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(colorScheme))))));
        } else {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("none")));
        }
        return true;
    }
};

class FakePortal
{
public:
    explicit FakePortal(uint scheme)
    {
        m_settings = new PortalSettings;
        m_settings->colorScheme = scheme;
        m_settings->moveToThread(&m_thread);
        m_thread.start();
        // Set up on the portal's thread: QtDBus delivers calls in the thread the object lives in.
        QMetaObject::invokeMethod(
            m_settings,
            [this] {
                QDBusConnection bus =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
                registered = bus.isConnected() && bus.registerService(kPortalService) &&
                    bus.registerVirtualObject(kPortalPath, m_settings);
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakePortal()
    {
        QMetaObject::invokeMethod(
            m_settings,
            [this] {
                QDBusConnection bus(m_name);
                bus.unregisterObject(kPortalPath);
                bus.unregisterService(kPortalService);
                QDBusConnection::disconnectFromBus(m_name);
                delete m_settings;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void change(uint scheme)
    {
        m_settings->colorScheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, kSettingsInterface,
                                                         QStringLiteral("SettingChanged"));
        signal << kGroup << kKey << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        QDBusConnection(m_name).send(signal);
    }
    int reads() const { return m_settings->reads; }

    // Written on the portal's thread before the constructor returns.
    bool registered = false;

private:
    const QString m_name = QStringLiteral("pictarra-fake-portal");
    QThread m_thread;
    PortalSettings *m_settings = nullptr;
};

class PaletteScope
{
public:
    explicit PaletteScope(const QColor &window)
        : m_saved(QApplication::palette())
    {
        QPalette palette = m_saved;
        palette.setColor(QPalette::Window, window);
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

} // namespace

TEST(X11Appearance, FollowsThePortalsColourSchemeAndItsChanges)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    FakePortal portal(1);
    ASSERT_TRUE(portal.registered);
    PaletteScope light(Qt::white); // the portal's answer wins over the palette

    QtAppearance appearance;
    int changes = 0;
    appearance.setChangeHandler([&] { ++changes; });
    EXPECT_EQ(appearance.platformBrightness(), Brightness::dark);
    EXPECT_EQ(portal.reads(), 1);

    portal.change(2);
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_EQ(appearance.platformBrightness(), Brightness::light);

    // No preference: the palette decides.
    portal.change(0);
    ASSERT_TRUE(waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(appearance.platformBrightness(), Brightness::light);
    PaletteScope dark(QColor(0x20, 0x20, 0x24));
    EXPECT_EQ(appearance.platformBrightness(), Brightness::dark);
    EXPECT_EQ(portal.reads(), 1) << "changes arrive as signals, not by reading again";
}

TEST(X11Appearance, WithoutPortalThePaletteDecidesAndItsChangesAreReported)
{
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortalService))
        << "the test desktop has no portal";
    QtAppearance appearance;
    int changes = 0;
    appearance.setChangeHandler([&] { ++changes; });
    {
        PaletteScope dark(QColor(0x18, 0x18, 0x1c));
        EXPECT_EQ(appearance.platformBrightness(), Brightness::dark);
        EXPECT_GE(changes, 1);
    }
    const int beforeLight = changes;
    PaletteScope light(QColor(0xf4, 0xf4, 0xf4));
    EXPECT_EQ(appearance.platformBrightness(), Brightness::light);
    EXPECT_GT(changes, beforeLight);
}

TEST(X11FileSelector, SaveDialogGivesTheChosenPathOrNothingWhenCancelled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtFileSelector selector(nullptr);
    auto openDialog = [] {
        QFileDialog *dialog = nullptr;
        waitUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<QFileDialog *>(widget); d && d->isVisible())
                    dialog = d;
            }
            return dialog != nullptr;
        });
        return dialog;
    };

    const QString target = dir.filePath(QStringLiteral("capture 1.png"));
    auto saved = selector.saveFile(QStringLiteral("capture.png"));
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(target);
    static_cast<QDialog *>(dialog)->accept(); // as the dialog's Save button does
    ASSERT_TRUE(waitUntil([&] { return saved.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(saved), std::optional<QString>(target));

    auto cancelled = selector.saveFile(QStringLiteral("capture.png"));
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return cancelled.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(cancelled), std::nullopt);

    auto folder = selector.pickFolder(dir.path());
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    dialog->selectFile(dir.path());
    static_cast<QDialog *>(dialog)->accept(); // as the dialog's Save button does
    ASSERT_TRUE(waitUntil([&] { return folder.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(folder), std::optional<QString>(dir.path()));
}
