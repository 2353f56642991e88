#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_call.h"
#include "engine/method_result.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace pictarra::engine {

// A named channel of method calls over a BinaryMessenger, encoded with StandardMessageCodec.
class MethodChannel
{
public:
    // Answers one call; the first call counts. Dropping it unanswered answers NotImplemented.
    using Reply = std::function<void(MethodResult)>;
    using Handler = std::function<void(const MethodCall &, Reply)>;

    MethodChannel(BinaryMessenger &messenger, std::string name);
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const std::string &name() const { return channelName; }

    // Resumes on the calling thread with the receiver's answer; a reply that cannot be decoded
    // becomes an error with the code "malformed_reply". Outlives the channel object if need be.
    QCoro::Task<MethodResult> invokeMethod(std::string method, EncodableValue arguments = {});
    void invokeMethodNoReply(const std::string &method, const EncodableValue &arguments = {});

    // Calls arrive on the context's thread (the calling thread's when context is null). A call
    // that cannot be decoded is answered with the error "malformed_call" and never reaches the
    // handler. An empty handler removes it. The handler is removed with this object.
    void setMethodCallHandler(Handler handler, QObject *context = nullptr);

private:
    BinaryMessenger &messenger;
    std::string channelName;
    BinaryMessenger::HandlerId handlerId = 0;
    std::unique_ptr<QObject> defaultContext;
};

} // namespace pictarra::engine
