#pragma once

#include "host/host_window.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace pictarra::engine {
class Engine;
class MethodChannel;
} // namespace pictarra::engine

namespace pictarra::host {

class RecorderLoader;

// The host window as the engine's home: creates the engine, registers the plugins, runs the
// application's entry point, adopts the root widget it returns, and forwards every activation of a
// later start to the application over "pictarra/instance".
class EngineHostWindow : public HostWindow
{
    Q_OBJECT
public:
    using EntryPoint =
        std::function<std::unique_ptr<QWidget>(engine::Engine &, const QStringList &)>;

    // The entry point defaults to the application's own.
    explicit EngineHostWindow(QStringList entryPointArguments, EntryPoint entryPoint = {});
    ~EngineHostWindow() override;

    // Null before Launch and after the window is torn down.
    engine::Engine *GetEngine() const { return engine.get(); }

    // Sends "activate" to the application without waiting for an answer; ignored while there is
    // no instance channel yet.
    void Activate();
    // Sends "capture" the same way: a later start with --capture, or this start's own.
    void Capture();

protected:
    bool OnWindowCreated() override;
    void OnWindowDestroying() override;

private:
    // Gives the window's title bar the desktop's brightness: at creation, and again at every
    // later change of the desktop's light/dark setting.
    void ApplySystemTheme();

    QStringList arguments;
    EntryPoint entry;
    // The host's own handler of the desktop's light/dark changes; 0 while there is none.
    int appearanceHandler = 0;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::MethodChannel> instanceChannel;
    std::unique_ptr<RecorderLoader> recorderLoader;
};

} // namespace pictarra::host
