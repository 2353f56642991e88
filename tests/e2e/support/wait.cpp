/*
 * Polls conditions against a steady clock, running pending Qt events between checks so that
 * signals and D-Bus calls for this thread still arrive.
 */
#include "tests/e2e/support/wait.h"

#include <QCoreApplication>

#include <thread>

namespace pictarra::e2e {

namespace {
constexpr std::chrono::milliseconds kPollInterval { 5 };

void pause()
{
    // Without an application object there are no events to process, and the poll merely sleeps.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(kPollInterval);
}
} // namespace

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Checked before the deadline, so a timeout of zero still tests the condition once.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pause();
    }
}

bool staysTrue(const std::function<bool()> &condition, std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!condition())
            return false;
        pause();
    }
    // Catches a change during the last pause, and gives a duration of zero one real check.
    return condition();
}

} // namespace pictarra::e2e
