#pragma once

#include <chrono>
#include <functional>

namespace pictarra::e2e {

// Generous bounds: the machines running the tests are small and shared. A condition that is
// met returns at once; the bound only decides how long a broken program takes to fail.
inline constexpr std::chrono::milliseconds kDefaultWait { 15000 };

// Polls condition every few milliseconds (processing Qt events in between) until it holds or
// the timeout passes; returns whether it held.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = kDefaultWait);

// Holds for the whole window: false as soon as condition() is false once. Used to check that
// something does NOT happen (a second window, an exit) over a bounded time.
bool staysTrue(const std::function<bool()> &condition, std::chrono::milliseconds duration);

} // namespace pictarra::e2e
