#pragma once

#include "plugins/appearance/appearance.h"
#include "plugins/clipboard/clipboard.h"
#include "plugins/file_selector/file_selector.h"
#include "plugins/hotkey/desktop_shortcut_settings.h"
#include "plugins/hotkey/hotkey.h"
#include "plugins/screen/screen_grabber.h"
#include "plugins/tray/tray.h"
#include "plugins/url_launcher/url_launcher.h"
#include "plugins/window_manager/window_manager.h"

namespace pictarra::plugins {

// Everything the application reaches the desktop through. Not owned: the plugins live in the
// host's plugin registrars (or in a test fixture) for the whole life of the application.
struct Platform
{
    WindowManager *windowManager = nullptr;
    Tray *tray = nullptr;
    GlobalHotKey *hotKey = nullptr;
    HotKeyProbe *hotKeyProbe = nullptr;
    // Where no shortcut can be taken; none where the application has no use for it (tests).
    DesktopShortcutSettings *desktopShortcuts = nullptr;
    ScreenGrabber *screenGrabber = nullptr;
    Clipboard *clipboard = nullptr;
    FileSelector *fileSelector = nullptr;
    UrlLauncher *urlLauncher = nullptr;
    Appearance *appearance = nullptr;
};

} // namespace pictarra::plugins
