/*
 * Keeps one registrar per plugin name in a vector whose order is the order of first request.
 * Lookup scans it by name, creation appends to it and destruction empties it from the back.
 */
#include "engine/engine.h"

#include <QObject>

#include <algorithm>

namespace pictarra::engine {

Engine::Engine(QObject *view)
    : hostView(view)
{ }

Engine::~Engine()
{
    // Plugins registered later may use earlier ones, so they go first.
    while (!registrars.empty()) {
        // Popped one by one because the order in which a vector destroys its own elements is
        // unspecified.
        registrars.pop_back();
    }
}

PluginRegistrar &Engine::registrarForPlugin(const std::string &name)
{
    if (PluginRegistrar *existing = registrarNamed(name)) {
        return *existing;
    }
    // Held by pointer, so references handed out earlier stay valid when the vector grows.
    registrars.push_back(std::make_unique<PluginRegistrar>(*this, name));
    return *registrars.back();
}

std::vector<std::string> Engine::registrationOrder() const
{
    std::vector<std::string> names;
    names.reserve(registrars.size());
    for (const auto &registrar : registrars) {
        names.push_back(registrar->name());
    }
    return names;
}

PluginRegistrar *Engine::registrarNamed(const std::string &name) const
{
    auto it = std::find_if(registrars.begin(), registrars.end(),
                           [&name](const auto &registrar) { return registrar->name() == name; });
    return it == registrars.end() ? nullptr : it->get();
}

} // namespace pictarra::engine
