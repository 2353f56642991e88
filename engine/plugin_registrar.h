#pragma once

#include "engine/binary_messenger.h"

#include <map>
#include <memory>
#include <string>
#include <typeindex>

class QObject;

namespace pictarra::engine {

class Engine;

// What a plugin gets when it registers: its name, the messenger for channels, the host window,
// and a store where it publishes the objects others look up by type.
class PluginRegistrar
{
public:
    PluginRegistrar(Engine &engine, std::string name);
    PluginRegistrar(const PluginRegistrar &) = delete;
    PluginRegistrar &operator=(const PluginRegistrar &) = delete;
    ~PluginRegistrar();

    const std::string &name() const { return pluginName; }
    BinaryMessenger &messenger() const;
    // The host window (null when the engine runs without one).
    QObject *view() const;

    // Keeps the instance alive as long as the registrar; one instance per type, the latest wins.
    template<class T> void publish(std::shared_ptr<T> instance)
    {
        instances[std::type_index(typeid(T))] = std::move(instance);
    }

    template<class T> T *instance() const
    {
        auto it = instances.find(std::type_index(typeid(T)));
        return it == instances.end() ? nullptr : static_cast<T *>(it->second.get());
    }

private:
    Engine &engine;
    std::string pluginName;
    std::map<std::type_index, std::shared_ptr<void>> instances;
};

} // namespace pictarra::engine
