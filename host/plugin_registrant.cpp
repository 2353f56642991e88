#include "host/plugin_registrant.h"

#include "engine/engine.h"
#include "plugins/hotkey/portal_global_shortcuts.h"
#include "plugins/wayland_platform.h"
#include "plugins/x11_platform.h"

#include <QDBusConnection>

#include <memory>

namespace pictarra::host {

namespace {

template<class Interface>
void publish(engine::PluginRegistrar &registrar, std::unique_ptr<Interface> instance)
{
    registrar.publish<Interface>(std::shared_ptr<Interface>(std::move(instance)));
}

} // namespace

const std::vector<std::string> &pluginRegistrationNames()
{
    static const std::vector<std::string> names = {
        "file_selector", "hotkey_manager", "screen_capturer", "screen_retriever",
        "clipboard",     "tray_manager",   "url_launcher",    "window_manager",
    };
    return names;
}

void RegisterAllPlugins(engine::Engine &engine, QWidget *hostWindow)
{
    using namespace pictarra::plugins;

    publish(engine.registrarForPlugin("file_selector"), createFileSelector(hostWindow));

    auto &hotKeys = engine.registrarForPlugin("hotkey_manager");
    // On Wayland only the desktop can give a global shortcut, through its portal where it offers
    // one; elsewhere there the X11 back end finds no display and the program explains how to bind
    // `pictarra --capture` in the desktop's own settings.
    std::unique_ptr<GlobalHotKey> portalHotKey =
        runsOnWayland() ? createPortalGlobalShortcuts(QDBusConnection::sessionBus()) : nullptr;
    if (portalHotKey) {
        publish(hotKeys, std::move(portalHotKey));
        publish(hotKeys, std::unique_ptr<HotKeyProbe>(std::make_unique<PortalHotKeyProbe>()));
    } else {
        publish(hotKeys, createGlobalHotKey());
        publish(hotKeys, createHotKeyProbe());
    }
    publish(hotKeys, createDesktopShortcutSettings());

    publish(engine.registrarForPlugin("screen_capturer"),
            runsOnWayland() ? createPortalScreenGrabber() : createScreenGrabber());
    publish(engine.registrarForPlugin("screen_retriever"), createAppearance());
    publish(engine.registrarForPlugin("clipboard"), createClipboard());
    publish(engine.registrarForPlugin("tray_manager"), createTray());
    publish(engine.registrarForPlugin("url_launcher"), createUrlLauncher());
    publish(engine.registrarForPlugin("window_manager"), createWindowManager(hostWindow));
}

} // namespace pictarra::host
