#include "engine/large_buffers.h"

#include <cstdlib> // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pictarra::engine {

void keepLargeBuffersForReuse()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (a 2560 x 1440 overlay three times over fits) come from the heap
    // instead of their own mappings, and up to 64 MiB free at its top stays there.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace pictarra::engine
