#include "engine/binary_messenger.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>

namespace pictarra::engine {

namespace {

// The way back to one sender. Lives as long as any copy of the receiver's ReplySender; when the
// last copy goes without an answer, the sender still hears back (with the empty reply) instead of
// waiting forever.
class ReplyRoute
{
public:
    explicit ReplyRoute(BinaryMessenger::ReplyHandler handler)
        : handler(std::move(handler))
    {
        if (this->handler) {
            // Created on the sending thread, so queued calls on it run there. The delivery, its
            // only user, disposes of it.
            target = new QObject();
        }
    }

    ReplyRoute(const ReplyRoute &) = delete;
    ReplyRoute &operator=(const ReplyRoute &) = delete;

    ~ReplyRoute() { deliver({}); }

    void deliver(ByteList reply)
    {
        if (answered.exchange(true) || !target) {
            return;
        }
        QObject *receiver = target;
        QMetaObject::invokeMethod(
            receiver,
            [receiver, handler = std::move(handler), reply = std::move(reply)]() mutable {
                receiver->deleteLater();
                handler(std::move(reply));
            },
            Qt::QueuedConnection);
    }

private:
    BinaryMessenger::ReplyHandler handler;
    QObject *target = nullptr;
    std::atomic<bool> answered { false };
};

} // namespace

BinaryMessenger::HandlerId BinaryMessenger::setMessageHandler(const std::string &channel,
                                                              MessageHandler handler,
                                                              QObject *context)
{
    std::lock_guard lock(mutex);
    if (auto it = registrations.find(channel); it != registrations.end()) {
        it->second->active = false;
        registrations.erase(it);
    }
    if (!handler || !context) {
        return 0;
    }
    auto registration = std::make_shared<Registration>();
    registration->id = ++lastId;
    registration->handler = std::move(handler);
    registration->context = context;
    registrations.emplace(channel, registration);
    return registration->id;
}

void BinaryMessenger::removeMessageHandler(const std::string &channel, HandlerId id)
{
    std::lock_guard lock(mutex);
    if (auto it = registrations.find(channel); it != registrations.end() && it->second->id == id) {
        it->second->active = false;
        registrations.erase(it);
    }
}

bool BinaryMessenger::hasHandler(const std::string &channel) const
{
    std::lock_guard lock(mutex);
    auto it = registrations.find(channel);
    return it != registrations.end() && it->second->context;
}

void BinaryMessenger::send(const std::string &channel, ByteList message, ReplyHandler onReply)
{
    auto route = std::make_shared<ReplyRoute>(std::move(onReply));

    std::shared_ptr<Registration> registration;
    {
        std::lock_guard lock(mutex);
        if (auto it = registrations.find(channel); it != registrations.end()) {
            registration = it->second;
        }
    }
    QObject *context = registration ? registration->context.data() : nullptr;
    if (!context) {
        return; // the route answers with the empty reply as it goes
    }

    ReplySender reply = [route](ByteList bytes) { route->deliver(std::move(bytes)); };
    // If the context dies first, Qt drops the queued call and with it the last ReplySender.
    QMetaObject::invokeMethod(
        context,
        [registration, message = std::move(message), reply = std::move(reply)]() mutable {
            if (!registration->active) {
                return;
            }
            registration->handler(std::move(message), std::move(reply));
        },
        Qt::QueuedConnection);
}

} // namespace pictarra::engine
