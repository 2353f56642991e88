// GNOME's custom shortcuts written through the real GSettings, into a private key file (the
// keyfile back end) instead of the machine's settings, and read back with the gsettings tool.
#include "plugins/hotkey/gnome_shortcut_settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pictarra::plugins;

namespace {

const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kCustom =
    QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:");
const QString kFolder =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");

const HotKey kCtrlShiftS { "capture",
                           PhysicalKey { 0x00070016 },
                           { HotKeyModifier::control, HotKeyModifier::shift } };
const HotKey kF9 { "capture", PhysicalKey { 0x00070042 }, {} };

// The gsettings tool, in the same private settings; its output without the line end.
QString gsettings(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), arguments);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        return QStringLiteral("<gsettings failed: %1>")
            .arg(QString::fromUtf8(tool.readAllStandardError()));
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Lets this process's GSettings notice what the gsettings tool wrote into the key file (it
// watches the file from the event loop).
void letWritesArrive()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

QString entryKey(const QString &path, const char *key)
{
    return gsettings({ QStringLiteral("get"), kCustom + path, QLatin1String(key) });
}

class GnomeShortcutSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        gsettings({ QStringLiteral("reset"), kMediaKeys, QStringLiteral("custom-keybindings") });
        for (int n = 0; n < 3; ++n)
            gsettings({ QStringLiteral("reset-recursively"),
                        kCustom + kFolder + QStringLiteral("custom%1/").arg(n) });
    }

    GnomeShortcutSettings settings;
};

} // namespace

TEST_F(GnomeShortcutSettingsTest, OfferedOnlyOnGnome)
{
    EXPECT_TRUE(settings.canAddCustomShortcut());
    for (const char *desktop : { "sway", "KDE", "", "X-Cinnamon" }) {
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        EXPECT_FALSE(settings.canAddCustomShortcut()) << desktop;
        EXPECT_FALSE(settings.addCustomShortcut("Pictarra", "pictarra --capture", kF9).isEmpty());
    }
    EXPECT_EQ(
        gsettings({ QStringLiteral("get"), kMediaKeys, QStringLiteral("custom-keybindings") }),
        "@as []");
}

TEST_F(GnomeShortcutSettingsTest, AddsBesideTheUsersOwnAndUpdatesItsOwnOnTheNextPress)
{
    // One the user made before, under the first name GNOME Settings gives.
    const QString theirs = kFolder + QStringLiteral("custom0/");
    gsettings({ QStringLiteral("set"), kCustom + theirs, QStringLiteral("command"),
                QStringLiteral("'gnome-terminal'") });
    gsettings({ QStringLiteral("set"), kMediaKeys, QStringLiteral("custom-keybindings"),
                QStringLiteral("['%1']").arg(theirs) });
    letWritesArrive();

    ASSERT_EQ(settings.addCustomShortcut("Pictarra: take a screenshot", "pictarra --capture",
                                         kCtrlShiftS),
              QString());
    const QString ours = kFolder + QStringLiteral("custom1/");
    EXPECT_EQ(
        gsettings({ QStringLiteral("get"), kMediaKeys, QStringLiteral("custom-keybindings") }),
        QStringLiteral("['%1', '%2']").arg(theirs, ours));
    EXPECT_EQ(entryKey(ours, "name"), "'Pictarra: take a screenshot'");
    EXPECT_EQ(entryKey(ours, "command"), "'pictarra --capture'");
    EXPECT_EQ(entryKey(ours, "binding"), "'<Control><Shift>s'");
    EXPECT_EQ(entryKey(theirs, "command"), "'gnome-terminal'");

    ASSERT_EQ(settings.addCustomShortcut("Pictarra: take a screenshot", "pictarra --capture", kF9),
              QString());
    EXPECT_EQ(
        gsettings({ QStringLiteral("get"), kMediaKeys, QStringLiteral("custom-keybindings") }),
        QStringLiteral("['%1', '%2']").arg(theirs, ours));
    EXPECT_EQ(entryKey(ours, "binding"), "'F9'");
}

TEST(GnomeAccelerator, NamesModifiersAndKeysAsGtkDoes)
{
    EXPECT_EQ(GnomeShortcutSettings::accelerator(kCtrlShiftS), "<Control><Shift>s");
    EXPECT_EQ(GnomeShortcutSettings::accelerator(kF9), "F9");
    EXPECT_EQ(
        GnomeShortcutSettings::accelerator(
            { "x", PhysicalKey { 0x00070046 }, { HotKeyModifier::meta, HotKeyModifier::alt } }),
        "<Alt><Super>Print");
    EXPECT_EQ(GnomeShortcutSettings::accelerator({ "x", PhysicalKey { 0x000700FF }, {} }), "");
}

// GSettings picks its back end and the settings folder once per process: both are set before
// anything can touch them, and the key file lives in a folder of this run only.
int main(int argc, char **argv)
{
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
