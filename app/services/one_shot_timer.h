#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pictarra::app {

// A timer that fires once after a delay; starting it again drops the pending firing. Behind an
// interface so that tests decide when time has passed.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Fires from the event loop of the thread that started it.
std::unique_ptr<OneShotTimer> makeOneShotTimer();

} // namespace pictarra::app
