#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pictarra::app {

// Deflate for bytes that hardly repeat (filtered photographs, noise): one block of literals with
// a Huffman code made for exactly these bytes, and no search for matches. It packs such bytes as
// tightly as a matching compressor at its fastest level does, in a fraction of the time.
//
// The block ends on a byte boundary: a block that is not the last is followed by an empty stored
// block (what zlib's sync flush writes), so that blocks from several calls, or from zlib flushed
// the same way, simply concatenate into one raw deflate stream.

using ByteHistogram = std::array<std::size_t, 256>;

// How often each byte value occurs in `data`.
ByteHistogram histogramOf(const unsigned char *data, std::size_t size);

// The most bytes literalDeflate writes for `size` input bytes.
std::size_t literalDeflateBound(std::size_t size);

// Writes `data` (whose histogram is `histogram`) as deflate into `out`, which holds at least
// literalDeflateBound(size) bytes; `last` marks the stream's final block. Bytes a Huffman code
// would not shrink are stored as they are. Returns the number of bytes written.
std::size_t literalDeflate(const unsigned char *data, std::size_t size,
                           const ByteHistogram &histogram, bool last, unsigned char *out);

} // namespace pictarra::app
