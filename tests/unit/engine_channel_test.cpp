/*
 * Sends method calls between channels that share a messenger and a channel name, and follows the
 * reply back to the awaiting coroutine. Delivery goes through the event loop, so the tests pump
 * it, directly or with QCoro::waitFor, before they look at an outcome. The cases cover handler
 * threads, calls nobody answers, broken bytes in both directions and which channel owns a handler.
 * The messenger is declared before its channels and so outlives them, which matters because a
 * channel's destruction can change the messenger's registrations.
 */
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/standard_message_codec.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace pictarra::engine;

namespace {

// There is no timeout: WaitForMoreEvents sleeps until an event arrives, so a condition that never
// comes true hangs the test.
void processEventsUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A thread with its own event loop and a context object living on it.
class Worker
{
public:
    // The move has to happen here, because moveToThread must be called from the thread the object
    // currently lives on. Calls queued to the context then run in the worker's event loop.
    Worker()
    {
        thread.start();
        context.moveToThread(&thread);
    }
    // Destroying a QThread that is still running aborts the program, so the destructor waits for
    // the loop to end. The context is destroyed after that, when nothing runs on its thread.
    ~Worker()
    {
        thread.quit();
        thread.wait();
    }
    QObject *receiver() { return &context; }
    QThread *qthread() { return &thread; }

private:
    QThread thread;
    QObject context;
};

} // namespace

TEST(EngineChannel, DeliveryIsQueuedNeverInsideTheSendersCall)
{
    BinaryMessenger messenger;
    MethodChannel receiver(messenger, "test/echo");
    MethodChannel sender(messenger, "test/echo");
    // These flags are raised only while a send or a reply is on the stack. A delivery or
    // resumption made synchronously would see its flag as true.
    bool insideSend = false;
    bool insideReply = false;
    std::vector<std::string> handled;
    std::vector<bool> handledInsideSend;
    receiver.setMethodCallHandler([&](const MethodCall &call, MethodChannel::Reply reply) {
        handled.push_back(call.method);
        handledInsideSend.push_back(insideSend);
        insideReply = true;
        reply(MethodResult::success(call.arguments));
        insideReply = false;
    });

    insideSend = true;
    sender.invokeMethodNoReply("first");
    sender.invokeMethodNoReply("second");
    insideSend = false;
    EXPECT_TRUE(handled.empty());

    std::optional<bool> resumedInsideReply;
    std::optional<MethodResult> result;
    auto call = [&]() -> QCoro::Task<> {
        auto pending = sender.invokeMethod("third", EncodableValue("payload"));
        auto r = co_await pending;
        resumedInsideReply = insideReply;
        result = r;
    };
    // The returned task is dropped and the coroutine goes on by itself, reporting through the
    // captured locals. Those captures live in the lambda object, which must therefore outlive the
    // coroutine; the wait below ensures it.
    call();
    processEventsUntil([&] { return result.has_value(); });

    EXPECT_EQ(handled, (std::vector<std::string> { "first", "second", "third" }));
    EXPECT_EQ(handledInsideSend, (std::vector<bool> { false, false, false }));
    EXPECT_EQ(resumedInsideReply, false);
    EXPECT_EQ(*result, MethodResult::success(EncodableValue("payload")));
}

TEST(EngineChannel, CrossThreadCallRunsOnTheContextThreadAndResumesOnTheCaller)
{
    BinaryMessenger messenger;
    Worker worker;
    MethodChannel receiver(messenger, "test/thread");
    MethodChannel sender(messenger, "test/thread");
    QThread *handlerThread = nullptr;
    receiver.setMethodCallHandler(
        [&](const MethodCall &call, MethodChannel::Reply reply) {
            handlerThread = QThread::currentThread();
            reply(MethodResult::error("busy", "not now", EncodableValue(call.method)));
        },
        worker.receiver());

    QThread *resumedOn = nullptr;
    auto call = [&]() -> QCoro::Task<MethodResult> {
        auto pending = sender.invokeMethod("work");
        auto r = co_await pending;
        resumedOn = QThread::currentThread();
        co_return r;
    };
    // waitFor runs a nested event loop on this thread. A plain blocking wait would keep the reply
    // from being delivered here.
    const MethodResult result = QCoro::waitFor(call());

    EXPECT_EQ(handlerThread, worker.qthread());
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_EQ(result, MethodResult::error("busy", "not now", EncodableValue("work")));
    // The handler writes to a local of this test, so it is removed before that local goes out of
    // scope.
    receiver.setMethodCallHandler(nullptr);
}

TEST(EngineChannel, UnansweredCallsEndAsNotImplemented)
{
    BinaryMessenger messenger;
    MethodChannel sender(messenger, "test/missing");
    EXPECT_TRUE(QCoro::waitFor(sender.invokeMethod("anything")).isNotImplemented());

    // A handler that lets its reply go without answering.
    MethodChannel silent(messenger, "test/missing");
    int calls = 0;
    // The reply object is destroyed unused when the handler returns, and that alone has to
    // complete the caller's wait.
    silent.setMethodCallHandler([&](const MethodCall &, MethodChannel::Reply) { ++calls; });
    EXPECT_TRUE(QCoro::waitFor(sender.invokeMethod("anything")).isNotImplemented());
    EXPECT_EQ(calls, 1);

    // A handler removed while the message is on its way.
    silent.setMethodCallHandler([&](const MethodCall &, MethodChannel::Reply reply) {
        ++calls;
        reply(MethodResult::success());
    });
    // The call is already queued here, but no event has run yet, so the handler is gone by the
    // time of delivery. The count staying at 1 shows that the new handler was not run.
    auto pending = sender.invokeMethod("late");
    silent.setMethodCallHandler(nullptr);
    EXPECT_TRUE(QCoro::waitFor(pending).isNotImplemented());
    EXPECT_EQ(calls, 1);
}

TEST(EngineChannel, DestroyedContextAnswersNotImplemented)
{
    BinaryMessenger messenger;
    MethodChannel sender(messenger, "test/context");
    auto context = std::make_unique<QObject>();
    MethodChannel receiver(messenger, "test/context");
    bool called = false;
    receiver.setMethodCallHandler(
        [&](const MethodCall &, MethodChannel::Reply reply) {
            called = true;
            reply(MethodResult::success());
        },
        context.get());
    auto pending = sender.invokeMethod("x");
    // Destroys the context between sending and delivery. The call to "y" further down covers the
    // other timing, a context that was gone before the send.
    context.reset();
    EXPECT_TRUE(QCoro::waitFor(pending).isNotImplemented());
    EXPECT_FALSE(called);
    EXPECT_TRUE(QCoro::waitFor(sender.invokeMethod("y")).isNotImplemented());
}

TEST(EngineChannel, OnlyTheFirstReplyCounts)
{
    BinaryMessenger messenger;
    QObject context;
    messenger.setMessageHandler(
        "test/raw",
        [](ByteList, BinaryMessenger::ReplySender reply) {
            reply(StandardMessageCodec::encodeSuccessEnvelope(EncodableValue(1)));
            reply(StandardMessageCodec::encodeSuccessEnvelope(EncodableValue(2)));
        },
        &context);
    std::vector<ByteList> replies;
    messenger.send("test/raw", {}, [&](ByteList r) { replies.push_back(std::move(r)); });
    processEventsUntil([&] { return !replies.empty(); });
    // A second reply, if any, would be queued behind a further round of events.
    bool flushed = false;
    // Qt delivers events of equal priority in the order they were posted, so a second reply
    // already queued for this thread would arrive before the flag is set.
    QMetaObject::invokeMethod(
        &context, [&] { flushed = true; }, Qt::QueuedConnection);
    processEventsUntil([&] { return flushed; });
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], StandardMessageCodec::encodeSuccessEnvelope(EncodableValue(1)));
}

TEST(EngineChannel, MalformedCallsGetAnErrorReplyAndNeverReachTheHandler)
{
    BinaryMessenger messenger;
    MethodChannel receiver(messenger, "test/strict");
    int calls = 0;
    receiver.setMethodCallHandler([&](const MethodCall &, MethodChannel::Reply reply) {
        ++calls;
        reply(MethodResult::success());
    });
    // In order: no bytes at all; a string claiming 200 bytes with none behind it; an int32 where
    // the method name belongs; and a complete call, name "a" with a null argument, followed by a
    // stray 99.
    const ByteList inputs[] = { {}, { 7, 200 }, { 3, 1, 2, 3, 4, 0 }, { 7, 1, 'a', 0, 99 } };
    for (const auto &input : inputs) {
        std::optional<ByteList> reply;
        messenger.send("test/strict", input, [&](ByteList r) { reply = std::move(r); });
        processEventsUntil([&] { return reply.has_value(); });
        // The refusal is itself a well-formed envelope, so decoding succeeds and the error code is
        // inside the result.
        auto decoded = StandardMessageCodec::decodeResult(*reply);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value().errorCode, "malformed_call");
    }
    EXPECT_EQ(calls, 0);
}

TEST(EngineChannel, UndecodableReplyBecomesAnError)
{
    BinaryMessenger messenger;
    QObject context;
    messenger.setMessageHandler(
        "test/garbage",
        [](ByteList, BinaryMessenger::ReplySender reply) {
            // An envelope starts with 0 for success or 1 for an error, so a leading 9 cannot be
            // decoded on the sender's side.
            reply({ 9, 9, 9 });
        },
        &context);
    MethodChannel sender(messenger, "test/garbage");
    const auto result = QCoro::waitFor(sender.invokeMethod("x"));
    EXPECT_TRUE(result.isError());
    EXPECT_EQ(result.errorCode, "malformed_reply");
}

TEST(EngineChannel, AChannelRemovesOnlyItsOwnHandler)
{
    BinaryMessenger messenger;
    auto first = std::make_unique<MethodChannel>(messenger, "test/owner");
    first->setMethodCallHandler(
        [](const MethodCall &, MethodChannel::Reply reply) { reply(MethodResult::success(1)); });
    MethodChannel second(messenger, "test/owner");
    second.setMethodCallHandler(
        [](const MethodCall &, MethodChannel::Reply reply) { reply(MethodResult::success(2)); });
    // The second channel has taken over the name, so destroying the first must leave the second's
    // handler in place. The reply of 2 proves which one is still registered.
    first.reset();
    EXPECT_TRUE(messenger.hasHandler("test/owner"));
    MethodChannel sender(messenger, "test/owner");
    EXPECT_EQ(QCoro::waitFor(sender.invokeMethod("x")), MethodResult::success(2));

    {
        // A channel that never set a handler must not clear the name when it is destroyed.
        MethodChannel temporary(messenger, "test/owner");
    }
    EXPECT_TRUE(messenger.hasHandler("test/owner"));
    auto third = std::make_unique<MethodChannel>(messenger, "test/gone");
    third->setMethodCallHandler([](const MethodCall &, MethodChannel::Reply) {});
    third.reset();
    EXPECT_FALSE(messenger.hasHandler("test/gone"));
}
