/*
 * Builds the application's root widget on top of the engine's plugins. Each plugin is looked up by
 * interface and registered name and gathered into one Platform. Leftover shortcuts are then
 * dropped and the window prepared, and only after that is the root widget created with the
 * platform and the engine's messenger.
 */
#include "app/main.h"

#include "app/app.h"
#include "engine/engine.h"
#include "plugins/platform.h"

namespace pictarra::app {

namespace {

plugins::Platform platformFrom(engine::Engine &engine)
{
    plugins::Platform platform;
    platform.fileSelector = engine.find<plugins::FileSelector>("file_selector");
    platform.hotKey = engine.find<plugins::GlobalHotKey>("hotkey_manager");
    // The same registered name is asked for three interfaces: registering shortcuts, probing them
    // and changing the desktop's own.
    platform.hotKeyProbe = engine.find<plugins::HotKeyProbe>("hotkey_manager");
    platform.desktopShortcuts = engine.find<plugins::DesktopShortcutSettings>("hotkey_manager");
    platform.screenGrabber = engine.find<plugins::ScreenGrabber>("screen_capturer");
    platform.appearance = engine.find<plugins::Appearance>("screen_retriever");
    platform.clipboard = engine.find<plugins::Clipboard>("clipboard");
    platform.tray = engine.find<plugins::Tray>("tray_manager");
    platform.urlLauncher = engine.find<plugins::UrlLauncher>("url_launcher");
    platform.windowManager = engine.find<plugins::WindowManager>("window_manager");
    return platform;
}

} // namespace

std::unique_ptr<QWidget> main(engine::Engine &engine, const QStringList &)
{
    const plugins::Platform platform = platformFrom(engine);
    // Start with no shortcut held, whatever an earlier run left behind.
    platform.hotKey->unregisterAll();
    platform.windowManager->waitUntilReadyToShow({
        .title = QStringLiteral("Pictarra"),
        .size = QSizeF(480, 460),
        .center = true,
        .skipTaskbar = true,
    });
    return std::make_unique<FramewellApp>(platform, &engine.messenger());
}

} // namespace pictarra::app
