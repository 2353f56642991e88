#pragma once

namespace pictarra::recorder {

// Raises the calling thread's scheduling priority for the time-critical parts of a recording
// (capture, encoding, audio). Where the system refuses (an unprivileged user without a nice
// limit), nothing changes.
void RaiseThreadPriority();

// Raises the calling thread's priority for its lifetime and then restores it, so that the
// threads an encoder starts meanwhile inherit the raised priority.
class ScopedThreadPriority
{
public:
    ScopedThreadPriority();
    ~ScopedThreadPriority();
    ScopedThreadPriority(const ScopedThreadPriority &) = delete;
    ScopedThreadPriority &operator=(const ScopedThreadPriority &) = delete;

private:
    int previous;
    bool valid;
};

} // namespace pictarra::recorder
