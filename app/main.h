#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

namespace pictarra::engine {
class Engine;
}

namespace pictarra::app {

// The application's entry point, run by the host once its plugins are registered. Returns the
// root widget for the host window to adopt. The arguments are accepted and not used.
std::unique_ptr<QWidget> main(engine::Engine &engine, const QStringList &args);

} // namespace pictarra::app
