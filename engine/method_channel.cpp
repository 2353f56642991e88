/*
 * Turns method calls into channel messages and back. An outgoing call is encoded, sent through the
 * messenger and suspends its coroutine until the reply bytes arrive and are decoded. An incoming
 * message is decoded, passed to the handler with a reply function, and the result is encoded for
 * the way back. The handler id ties the messenger's registration to this object's lifetime.
 */
#include "engine/method_channel.h"

#include "engine/standard_message_codec.h"

#include <QObject>

#include <coroutine>

namespace pictarra::engine {

namespace {

// Suspends a coroutine for one message and yields the reply bytes. The queued reply refers to this
// object, so it must stay in place until then.
class ReplyAwaiter
{
public:
    ReplyAwaiter(BinaryMessenger &messenger, std::string channel, ByteList message)
        : messenger(messenger)
        , channel(std::move(channel))
        , message(std::move(message))
    { }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The messenger never answers inside send(), so resuming from the reply is safe.
        messenger.send(channel, std::move(message), [this, waiting](ByteList bytes) {
            // Stored before resuming, because await_resume moves it out at once. The resumed
            // coroutine may finish and destroy this awaiter, so nothing may follow resume().
            reply = std::move(bytes);
            waiting.resume();
        });
    }

    ByteList await_resume() { return std::move(reply); }

private:
    BinaryMessenger &messenger;
    std::string channel;
    ByteList message;
    ByteList reply;
};

} // namespace

MethodChannel::MethodChannel(BinaryMessenger &messenger, std::string name)
    : messenger(messenger)
    , channelName(std::move(name))
{ }

MethodChannel::~MethodChannel()
{
    // Removal goes by id, so a handler that another object has since set on the same channel
    // stays.
    if (handlerId != 0) {
        messenger.removeMessageHandler(channelName, handlerId);
    }
}

QCoro::Task<MethodResult> MethodChannel::invokeMethod(std::string method, EncodableValue arguments)
{
    // The awaiter copies what the call needs, as the channel object may be gone when the reply
    // arrives. It is named, not a temporary inside co_await: g++ 12 destroys those twice.
    ReplyAwaiter awaiter(messenger, channelName,
                         StandardMessageCodec::encodeMethodCall(method, arguments));
    const ByteList reply = co_await awaiter;
    auto decoded = StandardMessageCodec::decodeResult(reply);
    if (!decoded) {
        co_return MethodResult::error("malformed_reply", decoded.error());
    }
    co_return std::move(decoded).value();
}

void MethodChannel::invokeMethodNoReply(const std::string &method, const EncodableValue &arguments)
{
    messenger.send(channelName, StandardMessageCodec::encodeMethodCall(method, arguments));
}

void MethodChannel::setMethodCallHandler(Handler handler, QObject *context)
{
    if (!handler) {
        if (handlerId != 0) {
            messenger.removeMessageHandler(channelName, handlerId);
            handlerId = 0;
        }
        return;
    }
    if (!context) {
        if (!defaultContext) {
            // The object belongs to the thread that creates it, so calls are delivered there. It
            // is kept and reused by later registrations without a context.
            defaultContext = std::make_unique<QObject>();
        }
        context = defaultContext.get();
    }
    // The callback owns the handler and does not capture this channel, so a delivery already
    // running does not depend on the channel object.
    handlerId = messenger.setMessageHandler(
        channelName,
        [handler = std::move(handler)](ByteList message, BinaryMessenger::ReplySender reply) {
            auto call = StandardMessageCodec::decodeMethodCall(message);
            if (!call) {
                reply(StandardMessageCodec::encodeErrorEnvelope("malformed_call", call.error(),
                                                                EncodableValue()));
                return;
            }
            handler(call.value(), [reply = std::move(reply)](MethodResult result) {
                reply(StandardMessageCodec::encodeResult(result));
            });
        },
        context);
}

} // namespace pictarra::engine
