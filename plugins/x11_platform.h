#pragma once

#include "plugins/platform.h"

#include <memory>

class QWidget;

namespace pictarra::plugins {

// The Qt/X11 back ends. Each factory needs a QApplication on the xcb platform for the parts that
// talk to the X server; on another platform those parts degrade (no grab, no global shortcut)
// instead of failing.
std::unique_ptr<WindowManager> createWindowManager(QWidget *hostWindow);
std::unique_ptr<Tray> createTray();
std::unique_ptr<GlobalHotKey> createGlobalHotKey();
std::unique_ptr<HotKeyProbe> createHotKeyProbe();
std::unique_ptr<DesktopShortcutSettings> createDesktopShortcutSettings();
std::unique_ptr<ScreenGrabber> createScreenGrabber();
std::unique_ptr<Clipboard> createClipboard();
std::unique_ptr<FileSelector> createFileSelector(QWidget *parent);
std::unique_ptr<UrlLauncher> createUrlLauncher();
std::unique_ptr<Appearance> createAppearance();

} // namespace pictarra::plugins
