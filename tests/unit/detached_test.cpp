/*
 * Runs detached coroutines that succeed or throw, before or after their first suspension, and
 * checks that a thrown error reaches the handler once, as readable text. One small coroutine
 * provides the four combinations, and a bounded event pump lets the suspended ones finish.
 */
#include "app/detached.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace pictarra::app;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> step(bool awaitFirst, bool fail, int *finished)
{
    if (awaitFirst)
        co_await QCoro::sleepFor(1ms);
    if (fail)
        throw std::runtime_error("the step broke");
    ++*finished;
}

// Gives up silently after five seconds, so a task that never finishes shows as failed expectations
// in the caller, not as a hang.
void runEventsUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(Detached, EveryErrorReachesTheNamedHandlerOnce)
{
    const struct
    {
        const char *name;
        bool awaitFirst;
        bool fail;
    } cases[] = {
        { "fails at once", false, true },
        { "fails after an await", true, true },
        { "succeeds at once", false, false },
        { "succeeds after an await", true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int finished = 0;
        QStringList errors;
        runDetached(step(c.awaitFirst, c.fail, &finished),
                    [&](std::exception_ptr error) { errors << errorMessage(error); });
        // Exactly one side should move: finished on success, errors on failure.
        runEventsUntil([&] { return finished + errors.size() > 0; });
        // Nothing more arrives later.
        QCoreApplication::processEvents();
        EXPECT_EQ(errors, c.fail ? QStringList { "the step broke" } : QStringList {});
        EXPECT_EQ(finished, c.fail ? 0 : 1);
    }
}

TEST(Detached, ErrorsThatAreNoStdExceptionAreNamedToo)
{
    QString message;
    auto task = []() -> QCoro::Task<> {
        throw 42;
        co_return;
    };
    // No events are processed before the check, so an immediate throw has to reach the handler
    // before runDetached returns.
    runDetached(task(), [&](std::exception_ptr error) { message = errorMessage(error); });
    EXPECT_EQ(message, "unknown error");
}
