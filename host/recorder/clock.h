#pragma once

#include <cstdint>
#include <ctime>

namespace pictarra::recorder {

// The recording clock in 100 ns units: monotonic, unaffected by changes of the wall clock, and
// the clock that std::chrono::steady_clock waits on.
inline int64_t Now100ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 10'000'000 + now.tv_nsec / 100;
}

} // namespace pictarra::recorder
