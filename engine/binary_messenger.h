#pragma once

#include "engine/encodable_value.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class QObject;

namespace pictarra::engine {

// In-process delivery of encoded messages between the two ends of a named channel.
//
// A handler is registered together with a context object; every message is delivered on the
// context's thread through its event loop, also when the sender lives on the same thread, so a
// handler never runs inside the sender's call. The reply travels back to the sending thread the
// same way. Both ends receive their own copy of the bytes.
//
// A thread that sends a message expecting a reply must run a Qt event loop.
class BinaryMessenger
{
public:
    // Sends the reply bytes back to the sender. The first call counts; later calls are ignored.
    // Dropping every copy without calling it answers with the empty reply.
    using ReplySender = std::function<void(ByteList reply)>;
    using MessageHandler = std::function<void(ByteList message, ReplySender reply)>;
    using ReplyHandler = std::function<void(ByteList reply)>;
    using HandlerId = uint64_t;

    BinaryMessenger() = default;
    BinaryMessenger(const BinaryMessenger &) = delete;
    BinaryMessenger &operator=(const BinaryMessenger &) = delete;

    // Replaces the channel's handler; an empty handler or a null context removes it. Messages
    // already on their way to a replaced handler are answered with the empty reply. The handler
    // must be removed before its context is destroyed on another thread.
    HandlerId setMessageHandler(const std::string &channel, MessageHandler handler,
                                QObject *context);
    // Removes the handler only while it is still the one registered under that id.
    void removeMessageHandler(const std::string &channel, HandlerId id);
    bool hasHandler(const std::string &channel) const;

    // Queues the message for the channel's handler. onReply runs later on the calling thread with
    // the reply bytes; without a handler on the channel they are empty (not implemented).
    void send(const std::string &channel, ByteList message, ReplyHandler onReply = {});

private:
    struct Registration
    {
        HandlerId id;
        MessageHandler handler;
        QPointer<QObject> context;
        std::atomic<bool> active { true };
    };

    mutable std::mutex mutex;
    std::map<std::string, std::shared_ptr<Registration>> registrations;
    HandlerId lastId = 0;
};

} // namespace pictarra::engine
