/*
 * Chooses the concrete class behind each platform interface: Qt's own facilities for some, X11 or
 * GNOME classes for the others. Each factory builds a new object that the caller owns, and nothing
 * is shared or cached between calls.
 */
#include "plugins/x11_platform.h"

#include "plugins/appearance/qt_appearance.h"
#include "plugins/clipboard/qt_clipboard.h"
#include "plugins/file_selector/qt_file_selector.h"
#include "plugins/hotkey/gnome_shortcut_settings.h"
#include "plugins/hotkey/x11_global_hotkey.h"
#include "plugins/hotkey/x11_hotkey_probe.h"
#include "plugins/screen/x11_screen_grabber.h"
#include "plugins/tray/qt_tray.h"
#include "plugins/url_launcher/qt_url_launcher.h"
#include "plugins/window_manager/x11_window_manager.h"

namespace pictarra::plugins {

std::unique_ptr<WindowManager> createWindowManager(QWidget *hostWindow)
{
    // Callers receive a pointer to the interface and destroy the object through it, which requires
    // a virtual destructor in the interface. The same holds for the factories below.
    return std::make_unique<X11WindowManager>(hostWindow);
}

std::unique_ptr<Tray> createTray()
{
    return std::make_unique<QtTray>();
}

std::unique_ptr<GlobalHotKey> createGlobalHotKey()
{
    return std::make_unique<X11GlobalHotKey>();
}

std::unique_ptr<HotKeyProbe> createHotKeyProbe()
{
    return std::make_unique<X11HotKeyProbe>();
}

std::unique_ptr<DesktopShortcutSettings> createDesktopShortcutSettings()
{
    // Made without asking which desktop is running, so this choice does not depend on the session.
    return std::make_unique<GnomeShortcutSettings>();
}

std::unique_ptr<ScreenGrabber> createScreenGrabber()
{
    return std::make_unique<X11ScreenGrabber>();
}

std::unique_ptr<Clipboard> createClipboard()
{
    return std::make_unique<QtClipboard>();
}

std::unique_ptr<FileSelector> createFileSelector(QWidget *parent)
{
    return std::make_unique<QtFileSelector>(parent);
}

std::unique_ptr<UrlLauncher> createUrlLauncher()
{
    return std::make_unique<QtUrlLauncher>();
}

std::unique_ptr<Appearance> createAppearance()
{
    return std::make_unique<QtAppearance>();
}

} // namespace pictarra::plugins
