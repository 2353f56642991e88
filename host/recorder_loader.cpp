/*
 * Answers calls on one message channel by loading a shared library on demand and forwarding the
 * calls to the channel that library serves. The constructor registers OnCall, which runs Load as
 * long as handler is null, so a failed load is tried afresh on the next call. The destructor
 * undoes both steps.
 */
#include "host/recorder_loader.h"

#include "engine/standard_message_codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace pictarra::host {

namespace {

// The two names must differ: this class itself answers on the first, so a call forwarded under
// that name would come back to OnCall.
constexpr const char *channelName = "pictarra/recorder";
constexpr const char *moduleChannelName = "pictarra/recorder/module";

} // namespace

// For a program in /opt/app/bin this gives /opt/app/bin and /opt/app/lib/pictarra.
QStringList RecorderLoader::defaultModuleFolders()
{
    const QDir dir(QCoreApplication::applicationDirPath());
    return { dir.path(), QDir::cleanPath(dir.filePath(QStringLiteral("../lib/pictarra"))) };
}

RecorderLoader::RecorderLoader(engine::BinaryMessenger &messenger, QWidget *window,
                               QStringList folders)
    : messenger(messenger)
    , window(window)
    , folders(std::move(folders))
{
    handlerId = messenger.setMessageHandler(
        channelName,
        [this](engine::ByteList message, engine::BinaryMessenger::ReplySender reply) {
            OnCall(std::move(message), std::move(reply));
        },
        this);
}

RecorderLoader::~RecorderLoader()
{
    // Removed first, as the registered lambda holds this. Whether there is something to close is
    // told by handler, not by close, which Load sets before the module has started.
    messenger.removeMessageHandler(channelName, handlerId);
    if (handler)
        close(handler);
}

void RecorderLoader::OnCall(engine::ByteList message, engine::BinaryMessenger::ReplySender reply)
{
    if (!handler) {
        if (const std::string failure = Load(); !failure.empty()) {
            reply(engine::StandardMessageCodec::encodeErrorEnvelope(
                "recorder_unavailable", "Couldn't load the recorder: " + failure, {}));
            return;
        }
    }
    messenger.send(moduleChannelName, std::move(message), std::move(reply));
}

// A folder without the file is passed over silently; of several files that fail to load, the last
// one's reason is returned.
std::string RecorderLoader::Load()
{
    std::string failure;
    const QString file = QString::fromLatin1(recorder::recorderModuleFileName);
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            continue;
        // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, instead of at
        // its first use during a recording.
        void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            failure = dlerror();
            continue;
        }
        auto open = reinterpret_cast<recorder::OpenRecorderModule>(
            dlsym(library, recorder::recorderModuleOpenSymbol));
        close = reinterpret_cast<recorder::CloseRecorderModule>(
            dlsym(library, recorder::recorderModuleCloseSymbol));
        if (!open || !close) {
            dlclose(library);
            failure = path.toStdString() + " is not the recorder module";
            continue;
        }
        // The window is null here if the widget has been destroyed since construction.
        handler = open(&messenger, window.data(), moduleChannelName);
        // Ends the search: later folders are not tried once a module was loaded but refused to
        // start.
        if (!handler)
            return "the recorder did not start";
        return {};
    }
    if (failure.empty())
        failure = file.toStdString() + " is in none of " + folders.join(", ").toStdString();
    return failure;
}

} // namespace pictarra::host
