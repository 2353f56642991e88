#pragma once

#include "engine/binary_messenger.h"
#include "host/recorder/recorder_module.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <string>

namespace pictarra::host {

// Holds the "pictarra/recorder" channel. The first call loads the recorder module, which listens
// on a channel of its own; every call is passed on to it in the order it came, replies go straight
// back. A program that never records never maps the recorder's libraries. When the module cannot
// be loaded, every call is answered with an error that names why.
class RecorderLoader : public QObject
{
public:
    // Looks for the module in `folders`, in order; by default beside the executable (the build
    // tree), then in the package's private library folder.
    RecorderLoader(engine::BinaryMessenger &messenger, QWidget *window,
                   QStringList folders = defaultModuleFolders());
    static QStringList defaultModuleFolders();
    // Finishes a running recording while the messenger still exists. The module stays mapped: code
    // of it may still sit in queued events.
    ~RecorderLoader() override;

    bool IsLoaded() const { return handler != nullptr; }

private:
    void OnCall(engine::ByteList message, engine::BinaryMessenger::ReplySender reply);
    // Empty when loaded; otherwise why not.
    std::string Load();

    engine::BinaryMessenger &messenger;
    QPointer<QWidget> window;
    QStringList folders;
    engine::BinaryMessenger::HandlerId handlerId = 0;
    void *handler = nullptr;
    recorder::CloseRecorderModule close = nullptr;
};

} // namespace pictarra::host
