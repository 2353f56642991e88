#include "host/recorder/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace pictarra::recorder {

namespace {

constexpr int kRaisedNice = -5;

id_t CurrentThread()
{
    // On Linux the nice value belongs to the thread, so this leaves the rest of the process alone.
    return static_cast<id_t>(syscall(SYS_gettid));
}

} // namespace

void RaiseThreadPriority()
{
    setpriority(PRIO_PROCESS, CurrentThread(), kRaisedNice);
}

ScopedThreadPriority::ScopedThreadPriority()
{
    errno = 0;
    previous = getpriority(PRIO_PROCESS, CurrentThread());
    valid = errno == 0 && previous > kRaisedNice;
    if (valid) {
        valid = setpriority(PRIO_PROCESS, CurrentThread(), kRaisedNice) == 0;
    }
}

ScopedThreadPriority::~ScopedThreadPriority()
{
    if (valid) {
        setpriority(PRIO_PROCESS, CurrentThread(), previous);
    }
}

} // namespace pictarra::recorder
