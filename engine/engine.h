#pragma once

#include "engine/binary_messenger.h"
#include "engine/plugin_registrar.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QObject;

namespace pictarra::engine {

// The embedding layer's root: one messenger for the named channels and the plugins' registrars.
// Lives on the main thread.
class Engine
{
public:
    explicit Engine(QObject *view = nullptr);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    BinaryMessenger &messenger() { return binaryMessenger; }
    QObject *view() const { return hostView.data(); }
    void setView(QObject *view) { hostView = view; }

    // Created on the first ask; later asks give the same registrar.
    PluginRegistrar &registrarForPlugin(const std::string &name);
    std::vector<std::string> registrationOrder() const;

    // The instance of type T published by the named plugin, or null.
    template<class T> T *find(const std::string &name) const
    {
        const PluginRegistrar *registrar = registrarNamed(name);
        return registrar ? registrar->template instance<T>() : nullptr;
    }

private:
    PluginRegistrar *registrarNamed(const std::string &name) const;

    BinaryMessenger binaryMessenger;
    QPointer<QObject> hostView;
    std::vector<std::unique_ptr<PluginRegistrar>> registrars;
};

} // namespace pictarra::engine
