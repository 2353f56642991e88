#include "app/services/literal_deflate.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace pictarra::app {

namespace {

constexpr int kEndOfBlock = 256;
constexpr int kLiteralSymbols = 257; // the bytes and the end of the block; no lengths
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr std::size_t kMaxStored = 65535;
// The order in which a dynamic block lists the code lengths of its code-length alphabet.
constexpr int kCodeLengthOrder[19] = { 16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15 };

// Huffman code lengths for `freq` (symbols with frequency 0 get none), at most `maxBits` long.
// A code needs two symbols to be complete, which zlib insists on: with fewer, a second one is
// made up. When the tree grows too deep the frequencies are flattened and the tree built again;
// that gives up a little compression on rare symbols only.
template<std::size_t N>
std::array<uint8_t, N> huffmanLengths(std::array<std::size_t, N> freq, int maxBits)
{
    std::array<uint8_t, N> lengths {};
    int used = int(std::count_if(freq.begin(), freq.end(), [](std::size_t f) { return f > 0; }));
    for (std::size_t s = 0; used < 2 && s < N; ++s) {
        if (freq[s] == 0) {
            freq[s] = 1;
            ++used;
        }
    }
    struct Node
    {
        std::size_t weight;
        int parent;
    };
    std::vector<std::pair<std::size_t, int>> leaves;
    std::vector<Node> nodes;
    std::vector<int> depth;
    for (;;) {
        leaves.clear();
        for (std::size_t s = 0; s < N; ++s)
            if (freq[s] > 0)
                leaves.emplace_back(freq[s], int(s));
        std::sort(leaves.begin(), leaves.end());
        const int m = int(leaves.size());
        nodes.clear();
        for (const auto &leaf : leaves)
            nodes.push_back({ leaf.first, -1 });
        // Leaves and merged nodes both come out in rising weight: two queues, no heap.
        int nextLeaf = 0, nextMerged = m;
        auto lightest = [&] {
            if (nextLeaf < m &&
                (nextMerged >= int(nodes.size()) ||
                 nodes[nextLeaf].weight <= nodes[nextMerged].weight))
                return nextLeaf++;
            return nextMerged++;
        };
        while (int(nodes.size()) < 2 * m - 1) {
            const int a = lightest();
            const int b = lightest();
            nodes.push_back({ nodes[a].weight + nodes[b].weight, -1 });
            nodes[a].parent = nodes[b].parent = int(nodes.size()) - 1;
        }
        depth.assign(nodes.size(), 0);
        int deepest = 0;
        for (int i = int(nodes.size()) - 2; i >= 0; --i) {
            depth[i] = depth[nodes[i].parent] + 1;
            deepest = std::max(deepest, depth[i]);
        }
        if (deepest <= maxBits) {
            for (int i = 0; i < m; ++i)
                lengths[leaves[i].second] = uint8_t(depth[i]);
            return lengths;
        }
        for (std::size_t &f : freq)
            if (f > 0)
                f = (f >> 1) | 1;
    }
}

// Canonical codes for the lengths, bit-reversed: deflate sends a code's first bit first, and the
// writer fills bytes from their least significant bit.
template<std::size_t N>
std::array<uint16_t, N> canonicalCodes(const std::array<uint8_t, N> &lengths)
{
    int count[kMaxCodeBits + 1] = {};
    for (uint8_t l : lengths)
        ++count[l];
    count[0] = 0;
    int next[kMaxCodeBits + 2] = {};
    for (int bits = 1, code = 0; bits <= kMaxCodeBits; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::array<uint16_t, N> codes {};
    for (std::size_t s = 0; s < N; ++s) {
        const int l = lengths[s];
        if (l == 0)
            continue;
        unsigned code = unsigned(next[l]++), reversed = 0;
        for (int i = 0; i < l; ++i, code >>= 1)
            reversed = (reversed << 1) | (code & 1);
        codes[s] = uint16_t(reversed);
    }
    return codes;
}

// Bits into bytes, least significant first. Stores four bytes at a time, so the output needs
// a few bytes of room beyond what it finally holds.
class BitWriter
{
public:
    explicit BitWriter(unsigned char *out)
        : m_out(out)
    { }
    void put(uint32_t bits, int count)
    {
        m_bits |= uint64_t(bits) << m_count;
        m_count += count;
        flushWord();
    }
    // Two codes of at most 15 bits each, then one check for a full word.
    void putPair(uint32_t a, int aCount, uint32_t b, int bCount)
    {
        m_bits |= uint64_t(a) << m_count;
        m_count += aCount;
        m_bits |= uint64_t(b) << m_count;
        m_count += bCount;
        flushWord();
    }
    void alignToByte()
    {
        while (m_count > 0) {
            m_out[m_size++] = static_cast<unsigned char>(m_bits);
            m_bits >>= 8;
            m_count -= 8;
        }
        m_bits = 0;
        m_count = 0;
    }
    void putBytes(const unsigned char *data, std::size_t size)
    {
        std::memcpy(m_out + m_size, data, size);
        m_size += size;
    }
    std::size_t size() const { return m_size; }

private:
    void flushWord()
    {
        if (m_count >= 32) {
            const auto word = static_cast<uint32_t>(m_bits);
            std::memcpy(m_out + m_size, &word, 4);
            m_size += 4;
            m_bits >>= 32;
            m_count -= 32;
        }
    }

    unsigned char *m_out;
    std::size_t m_size = 0;
    uint64_t m_bits = 0;
    int m_count = 0;
};

std::size_t storedSize(std::size_t size)
{
    const std::size_t blocks = std::max<std::size_t>(1, (size + kMaxStored - 1) / kMaxStored);
    return size + 5 * blocks;
}

std::size_t writeStored(const unsigned char *data, std::size_t size, bool last, unsigned char *out)
{
    std::size_t written = 0;
    do {
        const std::size_t part = std::min(size, kMaxStored);
        size -= part;
        out[written++] = (last && size == 0) ? 1 : 0; // BFINAL, BTYPE 00, then aligned
        const auto length = static_cast<uint16_t>(part);
        const auto complement = static_cast<uint16_t>(~length);
        const unsigned char header[4] = { static_cast<unsigned char>(length),
                                          static_cast<unsigned char>(length >> 8),
                                          static_cast<unsigned char>(complement),
                                          static_cast<unsigned char>(complement >> 8) };
        std::memcpy(out + written, header, 4);
        written += 4;
        std::memcpy(out + written, data, part);
        written += part;
        data += part;
    } while (size > 0);
    return written;
}

} // namespace

ByteHistogram histogramOf(const unsigned char *data, std::size_t size)
{
    // Four tables, so that a run of equal bytes does not wait on its own increments.
    std::array<std::array<uint32_t, 256>, 4> counts {};
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++counts[0][data[i]];
        ++counts[1][data[i + 1]];
        ++counts[2][data[i + 2]];
        ++counts[3][data[i + 3]];
    }
    for (; i < size; ++i)
        ++counts[0][data[i]];
    ByteHistogram histogram {};
    for (int b = 0; b < 256; ++b)
        histogram[b] = std::size_t(counts[0][b]) + counts[1][b] + counts[2][b] + counts[3][b];
    return histogram;
}

std::size_t literalDeflateBound(std::size_t size)
{
    return storedSize(size) + 16;
}

std::size_t literalDeflate(const unsigned char *data, std::size_t size,
                           const ByteHistogram &histogram, bool last, unsigned char *out)
{
    std::array<std::size_t, kLiteralSymbols> freq {};
    std::copy(histogram.begin(), histogram.end(), freq.begin());
    freq[kEndOfBlock] = 1;
    const std::array<uint8_t, kLiteralSymbols> lengths = huffmanLengths(freq, kMaxCodeBits);
    const std::array<uint16_t, kLiteralSymbols> codes = canonicalCodes(lengths);

    // The block lists 257 literal/length code lengths and one distance code (of length 1: the
    // block uses none, and a single one-bit code is the form every inflater accepts).
    std::array<std::size_t, 19> codeLengthFreq {};
    for (uint8_t l : lengths)
        ++codeLengthFreq[l];
    ++codeLengthFreq[1];
    const std::array<uint8_t, 19> codeLengthLengths =
        huffmanLengths(codeLengthFreq, kMaxCodeLengthBits);
    const std::array<uint16_t, 19> codeLengthCodes = canonicalCodes(codeLengthLengths);
    int listed = 19;
    while (listed > 4 && codeLengthLengths[kCodeLengthOrder[listed - 1]] == 0)
        --listed;

    std::size_t bits = 3 + 5 + 5 + 4 + 3 * std::size_t(listed);
    for (int v = 0; v < 19; ++v)
        bits += codeLengthFreq[v] * codeLengthLengths[v];
    for (int s = 0; s < kLiteralSymbols; ++s)
        bits += (s == kEndOfBlock ? 1 : histogram[s]) * lengths[s];
    const std::size_t huffmanBytes = (bits + 7) / 8 + (last ? 0 : 5);
    if (huffmanBytes >= storedSize(size))
        return writeStored(data, size, last, out);

    BitWriter writer(out);
    writer.put(last ? 1 : 0, 1);
    writer.put(2, 2); // dynamic Huffman codes
    writer.put(kLiteralSymbols - 257, 5);
    writer.put(1 - 1, 5);
    writer.put(uint32_t(listed - 4), 4);
    for (int i = 0; i < listed; ++i)
        writer.put(codeLengthLengths[kCodeLengthOrder[i]], 3);
    for (uint8_t l : lengths)
        writer.put(codeLengthCodes[l], codeLengthLengths[l]);
    writer.put(codeLengthCodes[1], codeLengthLengths[1]);

    std::size_t i = 0;
    for (; i + 2 <= size; i += 2) {
        const unsigned char a = data[i], b = data[i + 1];
        writer.putPair(codes[a], lengths[a], codes[b], lengths[b]);
    }
    if (i < size)
        writer.put(codes[data[i]], lengths[data[i]]);
    writer.put(codes[kEndOfBlock], lengths[kEndOfBlock]);
    if (!last) {
        writer.put(0, 3); // an empty stored block: the stream continues on a byte boundary
        writer.alignToByte();
        const unsigned char empty[4] = { 0x00, 0x00, 0xFF, 0xFF };
        writer.putBytes(empty, 4);
    }
    writer.alignToByte();
    return writer.size();
}

} // namespace pictarra::app
