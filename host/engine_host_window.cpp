#include "host/engine_host_window.h"

#include "app/main.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/plugin_registrant.h"
#include "host/recorder_loader.h"
#include "plugins/appearance/appearance.h"
#include "plugins/window_manager/window_manager.h"

namespace pictarra::host {

EngineHostWindow::EngineHostWindow(QStringList entryPointArguments, EntryPoint entryPoint)
    : arguments(std::move(entryPointArguments))
    , entry(entryPoint ? std::move(entryPoint) : EntryPoint(&pictarra::app::main))
{ }

EngineHostWindow::~EngineHostWindow()
{
    DestroyNative();
}

void EngineHostWindow::Activate()
{
    if (instanceChannel) {
        instanceChannel->invokeMethodNoReply("activate");
    }
}

void EngineHostWindow::Capture()
{
    if (instanceChannel) {
        instanceChannel->invokeMethodNoReply("capture");
    }
}

bool EngineHostWindow::OnWindowCreated()
{
    if (!HostWindow::OnWindowCreated()) {
        return false;
    }
    engine = std::make_unique<engine::Engine>(this);
    // The application looks its plugins up as soon as it starts, so they come first.
    RegisterAllPlugins(*engine, this);
    ApplySystemTheme();
    // Before the application's own handler, so that in its "system" mode it has the last word
    // with the same brightness.
    if (auto *appearance = engine->find<plugins::Appearance>("screen_retriever"))
        appearanceHandler = appearance->addChangeHandler([this] { ApplySystemTheme(); });
    std::unique_ptr<QWidget> root = entry(*engine, arguments);
    if (!root) {
        return false;
    }
    AdoptContent(root.release());
    instanceChannel =
        std::make_unique<engine::MethodChannel>(engine->messenger(), "pictarra/instance");
    recorderLoader = std::make_unique<RecorderLoader>(engine->messenger(), this);
    return true;
}

void EngineHostWindow::OnWindowDestroying()
{
    // Finishes a running recording while the messenger its channel lives on still exists.
    recorderLoader.reset();
    if (auto *appearance =
            engine ? engine->find<plugins::Appearance>("screen_retriever") : nullptr) {
        appearance->removeChangeHandler(appearanceHandler);
    }
    appearanceHandler = 0;
    instanceChannel.reset();
    // The application holds the plugins and the messenger by reference: it goes before them.
    delete Content();
    engine.reset();
}

void EngineHostWindow::ApplySystemTheme()
{
    if (!engine)
        return;
    auto *appearance = engine->find<plugins::Appearance>("screen_retriever");
    auto *windowManager = engine->find<plugins::WindowManager>("window_manager");
    if (appearance && windowManager) {
        windowManager->setBrightness(appearance->platformBrightness());
    }
}

} // namespace pictarra::host
