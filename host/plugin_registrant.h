#pragma once

#include <string>
#include <vector>

class QWidget;

namespace pictarra::engine {
class Engine;
}

namespace pictarra::host {

// Registration names, in the order the host registers the plugins.
const std::vector<std::string> &pluginRegistrationNames();

// Creates the desktop back ends and publishes each under its registrar, in registration order.
// The host window is the window manager's window and the file dialogs' parent.
void RegisterAllPlugins(engine::Engine &engine, QWidget *hostWindow);

} // namespace pictarra::host
