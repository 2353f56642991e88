#pragma once

namespace pictarra::engine {

// Large channel messages (a full-screen overlay is megabytes, and there are three copies of it
// in flight: the sender's value, the encoded bytes, the receiver's value) are allocated and
// freed again and again. With the C library's defaults the freed blocks go back to the system
// at once, and taking them again costs a page fault for every 4 KiB: most of such a message's
// cost. Keeps up to a few dozen megabytes of freed memory for reuse. Called once, at start.
void keepLargeBuffersForReuse();

} // namespace pictarra::engine
