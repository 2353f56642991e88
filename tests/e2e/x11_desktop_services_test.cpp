// The desktop services behind the light/dark preference and the file dialogs: the appearance
// plugin against a settings portal on the session bus (and without one), the file selector with
// Qt's own dialog.
#include "plugins/appearance/qt_appearance.h"
#include "plugins/file_selector/qt_file_selector.h"
#include "tests/e2e/support/fake_portal.h"
#include "tests/e2e/support/wait.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileDialog>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using pictarra::e2e::FakePortal;
using pictarra::e2e::waitUntil;
using pictarra::plugins::Brightness;
using pictarra::plugins::QtAppearance;
using pictarra::plugins::QtFileSelector;

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");

} // namespace

TEST(X11Appearance, FollowsThePortalsColourSchemeAndItsChanges)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    FakePortal portal(1);
    ASSERT_TRUE(portal.registered);

    QtAppearance appearance;
    int changes = 0;
    appearance.addChangeHandler([&] { ++changes; });
    EXPECT_EQ(appearance.platformBrightness(), Brightness::dark); // over the light desktop palette
    EXPECT_EQ(portal.reads(), 1);

    portal.change(2);
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_EQ(appearance.platformBrightness(), Brightness::light);

    // No preference: the desktop's palette decides (light here).
    portal.change(0);
    ASSERT_TRUE(waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(appearance.platformBrightness(), Brightness::light);
    EXPECT_EQ(portal.reads(), 1) << "changes arrive as signals, not by reading again";
}

TEST(X11Appearance, WithoutPortalTheDesktopsPaletteDecidesNotTheProgramsOwn)
{
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortalService))
        << "the test desktop has no portal";
    QtAppearance appearance;
    int changes = 0;
    appearance.addChangeHandler([&] { ++changes; });
    EXPECT_EQ(appearance.platformBrightness(), Brightness::light);

    // The program dresses its windows in a dark palette of its own: the desktop is as it was,
    // and nothing is reported (a report would make the program follow its own palette).
    QPalette own = QApplication::palette();
    own.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
    own.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(own);
    QCoreApplication::processEvents();
    EXPECT_EQ(appearance.platformBrightness(), Brightness::light);
    EXPECT_EQ(changes, 0);
    QApplication::setPalette(QPalette());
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
