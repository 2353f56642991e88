/*
 * Answers a plugin's requests for the messenger and the window by asking the engine at each call,
 * so the engine must outlive the registrar.
 */
#include "engine/plugin_registrar.h"

#include "engine/engine.h"

namespace pictarra::engine {

PluginRegistrar::PluginRegistrar(Engine &engine, std::string name)
    : engine(engine)
    , pluginName(std::move(name))
{ }

PluginRegistrar::~PluginRegistrar() = default;

BinaryMessenger &PluginRegistrar::messenger() const
{
    return engine.messenger();
}

QObject *PluginRegistrar::view() const
{
    return engine.view();
}

} // namespace pictarra::engine
