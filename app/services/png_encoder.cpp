#include "app/services/png_encoder.h"

#include "app/services/literal_deflate.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pictarra::app {

namespace {

constexpr qsizetype kStripeBytes = 512 * 1024;
constexpr unsigned char kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
constexpr int kFilterSub = 1;

enum class Layout { rgb, rgba };

void putBigEndian(unsigned char *out, quint32 value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

quint32 crcOf(const unsigned char *data, std::size_t size, quint32 crc = 0)
{
    // zlib takes uInt lengths; stripes are far below that, the loop only keeps it honest.
    while (size > 0) {
        const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = static_cast<quint32>(crc32(crc, data, part));
        data += part;
        size -= part;
    }
    return crc;
}

// One PNG row: the filter type byte, then every byte minus the same channel of the pixel to its
// left (SUB). Flat areas turn into runs of zeros, which run-length matching packs tightly.
// Returns the AND of the row's pixels: its alpha byte is 0xFF only when all of them are opaque.
quint32 filterRow(const quint32 *pixels, int width, Layout layout, unsigned char *out)
{
    *out++ = kFilterSub;
    unsigned char pr = 0, pg = 0, pb = 0, pa = 0;
    quint32 all = 0xFFFFFFFFu;
    switch (layout) {
    case Layout::rgb:
        for (int x = 0; x < width; ++x) {
            const quint32 p = pixels[x];
            all &= p;
            const auto r = static_cast<unsigned char>(p >> 16);
            const auto g = static_cast<unsigned char>(p >> 8);
            const auto b = static_cast<unsigned char>(p);
            out[0] = static_cast<unsigned char>(r - pr);
            out[1] = static_cast<unsigned char>(g - pg);
            out[2] = static_cast<unsigned char>(b - pb);
            out += 3;
            pr = r, pg = g, pb = b;
        }
        break;
    case Layout::rgba:
        for (int x = 0; x < width; ++x) {
            const quint32 p = pixels[x];
            const auto r = static_cast<unsigned char>(p >> 16);
            const auto g = static_cast<unsigned char>(p >> 8);
            const auto b = static_cast<unsigned char>(p);
            const auto a = static_cast<unsigned char>(p >> 24);
            out[0] = static_cast<unsigned char>(r - pr);
            out[1] = static_cast<unsigned char>(g - pg);
            out[2] = static_cast<unsigned char>(b - pb);
            out[3] = static_cast<unsigned char>(a - pa);
            out += 4;
            pr = r, pg = g, pb = b, pa = a;
        }
        break;
    }
    return all;
}

struct DeflateStream
{
    explicit DeflateStream(int level)
    {
        // Raw deflate: the stripes are pieces of one zlib stream whose header and checksum we
        // write ourselves.
        if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) != Z_OK)
            throw PngEncodeError("zlib could not start compressing (out of memory)");
    }
    ~DeflateStream() { deflateEnd(&stream); }
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;

    z_stream stream {};
};

// Grows without zero-filling: only the pages deflate writes are ever touched, where a
// std::vector would first clear a worst-case bound as large as the raw pixels.
class ByteBuffer
{
public:
    unsigned char *data() { return m_bytes.get(); }
    const unsigned char *data() const { return m_bytes.get(); }
    std::size_t capacity() const { return m_capacity; }
    std::size_t size() const { return m_size; }
    void setSize(std::size_t size) { m_size = size; }
    void reserve(std::size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        std::unique_ptr<unsigned char[]> bigger(new unsigned char[capacity]);
        if (m_size > 0)
            std::memcpy(bigger.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bigger);
        m_capacity = capacity;
    }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// A horizontal band of the picture, compressed on its own. Every band but the last ends on a
// byte boundary with a sync flush, so the bands simply concatenate into one deflate stream.
struct Stripe
{
    int firstRow = 0;
    int rows = 0;
    ByteBuffer data; // deflated bytes
    quint32 adler = 1; // of the filtered rows
    qsizetype rawSize = 0;
    quint32 crc = 0; // of "IDAT", the zlib header in the first stripe, and `data`
    bool opaque = true; // every pixel had alpha 0xFF
};

// The picture's rows: read from an image, or painted a band at a time.
struct PictureSource
{
    QSize size;
    QImage::Format format = QImage::Format_RGB32;
    const QImage *image = nullptr;
    const PngBandPainter *paint = nullptr;
    // Painted premultiplied bands are written straight (the RGBA pass).
    bool straighten = false;
};

class StripeCompressor
{
public:
    StripeCompressor(const PictureSource &source, Layout layout, int level)
        : m_source(source)
        , m_layout(layout)
        , m_rowBytes(1 + qsizetype(source.size.width()) * (layout == Layout::rgb ? 3 : 4))
        , m_level(level)
    { }

    void compress(Stripe &stripe, bool last, const unsigned char *prefix, std::size_t prefixSize)
    {
        stripe.rawSize = m_rowBytes * stripe.rows;
        const auto rawSize = std::size_t(stripe.rawSize);
        if (m_filtered.size() < rawSize)
            m_filtered.resize(rawSize);
        const QImage *rows = m_source.image;
        int firstRow = stripe.firstRow;
        if (m_source.paint) {
            rows = &paintBand(stripe);
            firstRow = 0;
        }
        quint32 all = 0xFFFFFFFFu;
        for (int i = 0; i < stripe.rows; ++i) {
            all &= filterRow(reinterpret_cast<const quint32 *>(rows->constScanLine(firstRow + i)),
                             m_source.size.width(), m_layout, m_filtered.data() + i * m_rowBytes);
        }
        stripe.adler = quint32(adler32(adler32(0, nullptr, 0), m_filtered.data(), uInt(rawSize)));
        stripe.opaque = (all >> 24) == 0xFF;

        const ByteHistogram histogram = histogramOf(m_filtered.data(), rawSize);
        if (m_level > 0 && !worthMatching(histogram, rawSize)) {
            stripe.data.reserve(literalDeflateBound(rawSize));
            stripe.data.setSize(
                literalDeflate(m_filtered.data(), rawSize, histogram, last, stripe.data.data()));
        } else {
            deflateStripe(stripe, last);
        }
        stripe.crc = crcOf(reinterpret_cast<const unsigned char *>("IDAT"), 4);
        stripe.crc = crcOf(prefix, prefixSize, stripe.crc);
        stripe.crc = crcOf(stripe.data.data(), stripe.data.size(), stripe.crc);
    }

private:
    // The stripe's rows, painted into this worker's band, which is made once and reused: it
    // stays in the cache, and no picture-sized memory is ever touched.
    const QImage &paintBand(const Stripe &stripe)
    {
        if (m_bandStore.height() < stripe.rows) {
            m_bandStore = QImage(m_source.size.width(), stripe.rows, m_source.format);
            if (m_bandStore.isNull())
                throw PngEncodeError("no memory for a band of the picture");
        }
        m_band = QImage(m_bandStore.bits(), m_bandStore.width(), stripe.rows,
                        m_bandStore.bytesPerLine(), m_source.format);
        (*m_source.paint)(m_band, stripe.firstRow);
        if (m_source.straighten)
            m_band = m_band.convertToFormat(QImage::Format_ARGB32);
        return m_band;
    }

    // Runs of equal bytes (flat areas, which the SUB filter turns into zeros) are what matching
    // gains on; bytes that rarely repeat (a photograph's grain) are coded faster without it.
    static bool worthMatching(const ByteHistogram &histogram, std::size_t size)
    {
        return histogram[0] * 4 > size;
    }

    void deflateStripe(Stripe &stripe, bool last)
    {
        if (!m_stream)
            m_stream = std::make_unique<DeflateStream>(m_level);
        else if (deflateReset(&m_stream->stream) != Z_OK)
            throw PngEncodeError("zlib could not restart compressing");
        z_stream &z = m_stream->stream;
        stripe.data.reserve(deflateBound(&z, uLong(stripe.rawSize)) + 64);
        std::size_t produced = 0;
        z.next_in = m_filtered.data();
        z.avail_in = uInt(stripe.rawSize);
        do {
            if (stripe.data.capacity() - produced < 64) {
                stripe.data.setSize(produced);
                stripe.data.reserve(stripe.data.capacity() * 2);
            }
            z.next_out = stripe.data.data() + produced;
            z.avail_out = uInt(stripe.data.capacity() - produced);
            if (deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH) == Z_STREAM_ERROR)
                throw PngEncodeError("zlib failed while compressing the picture");
            produced = std::size_t(z.next_out - stripe.data.data());
        } while (z.avail_in > 0 || z.avail_out == 0);
        stripe.data.setSize(produced);
    }

    const PictureSource &m_source;
    Layout m_layout;
    qsizetype m_rowBytes;
    int m_level;
    std::unique_ptr<DeflateStream> m_stream;
    std::vector<unsigned char> m_filtered; // the stripe's rows, filtered
    QImage m_bandStore;
    QImage m_band;
};

// Runs job(index, worker) for every index in [0, count) on `threads` threads (the caller's
// among them), each thread with its own worker state. The first exception is rethrown here.
template<typename Worker, typename MakeWorker, typename Job>
void runInParallel(int count, int threads, MakeWorker makeWorker, Job job)
{
    std::atomic<int> next { 0 };
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto loop = [&] {
        try {
            Worker worker = makeWorker();
            for (int i = next++; i < count; i = next++)
                job(i, worker);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::jthread> helpers;
    const int helperCount = std::min(threads, count) - 1;
    for (int i = 0; i < helperCount; ++i)
        helpers.emplace_back(loop);
    loop();
    helpers.clear(); // joins
    if (failure)
        std::rethrow_exception(failure);
}

int threadCount(const PngEncodeOptions &options)
{
    if (options.threads > 0)
        return options.threads;
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 16);
}

// Compresses the picture in stripes; as RGB, every stripe also tells whether it met a pixel
// that is not opaque (and stops being worth finishing once one has).
std::vector<Stripe> compressStripes(const PictureSource &source, Layout layout,
                                    const PngEncodeOptions &options, int threads,
                                    const unsigned char (&zlibHeader)[2])
{
    const int width = source.size.width();
    const int height = source.size.height();
    const qsizetype rowBytes = 1 + qsizetype(width) * (layout == Layout::rgb ? 3 : 4);
    const int stripeRows = options.stripeRows > 0
        ? options.stripeRows
        : int(std::max<qsizetype>(1, kStripeBytes / rowBytes));
    std::vector<Stripe> stripes;
    for (int y = 0; y < height; y += stripeRows)
        stripes.push_back(Stripe { y, std::min(stripeRows, height - y), {}, 1, 0, 0, true });

    const int count = int(stripes.size());
    std::atomic<bool> translucent { false };
    const bool watchAlpha = layout == Layout::rgb && source.format != QImage::Format_RGB32;
    runInParallel<StripeCompressor>(
        count, threads, [&] { return StripeCompressor(source, layout, options.level); },
        [&](int i, StripeCompressor &compressor) {
            if (watchAlpha && translucent.load(std::memory_order_relaxed))
                return;
            compressor.compress(stripes[i], i + 1 == count, zlibHeader, i == 0 ? 2 : 0);
            if (watchAlpha && !stripes[i].opaque)
                translucent = true;
        });
    return stripes;
}

void appendChunkHeader(QByteArray &out, quint32 length, const char type[4])
{
    unsigned char header[8];
    putBigEndian(header, length);
    std::memcpy(header + 4, type, 4);
    out.append(reinterpret_cast<const char *>(header), 8);
}

void appendChunk(QByteArray &out, const char type[4], const unsigned char *data, quint32 length)
{
    appendChunkHeader(out, length, type);
    out.append(reinterpret_cast<const char *>(data), length);
    quint32 crc = crcOf(reinterpret_cast<const unsigned char *>(type), 4);
    crc = crcOf(data, length, crc);
    unsigned char crcBytes[4];
    putBigEndian(crcBytes, crc);
    out.append(reinterpret_cast<const char *>(crcBytes), 4);
}

} // namespace

namespace {

QByteArray encodeFrom(PictureSource source, const PngEncodeOptions &options)
{
    if (options.level < 0 || options.level > 9)
        throw PngEncodeError("the compression level must be 0 to 9");

    // zlib header: deflate with a 32 KiB window; the level hint only informs recompressors.
    const int levelHint = options.level <= 1 ? 0 : options.level <= 5 ? 1 : 2;
    const int flags = levelHint << 6;
    const unsigned char zlibHeader[2] = {
        0x78, static_cast<unsigned char>(flags + (31 - (0x7800 + flags) % 31) % 31)
    };

    // Final pictures are opaque: encode as RGB at once and look at alpha on the way, rather
    // than read every pixel twice. A picture with real alpha is encoded again as RGBA.
    const int threads = threadCount(options);
    Layout layout = Layout::rgb;
    std::vector<Stripe> stripes = compressStripes(source, layout, options, threads, zlibHeader);
    const bool opaque =
        std::all_of(stripes.begin(), stripes.end(), [](const Stripe &s) { return s.opaque; });
    QImage straight;
    if (source.format != QImage::Format_RGB32 && !opaque) {
        layout = Layout::rgba;
        // PNG keeps straight alpha; Qt's own conversion keeps its rounding, so our file decodes
        // to exactly what Qt would make of the picture.
        if (source.format == QImage::Format_ARGB32_Premultiplied) {
            if (source.paint) {
                source.straighten = true;
            } else {
                straight = source.image->convertToFormat(QImage::Format_ARGB32);
                if (straight.isNull())
                    throw PngEncodeError("the picture could not be converted (out of memory)");
                source.image = &straight;
            }
        }
        stripes = compressStripes(source, layout, options, threads, zlibHeader);
    }

    uLong adler = stripes.front().adler;
    for (std::size_t i = 1; i < stripes.size(); ++i)
        adler = adler32_combine(adler, stripes[i].adler, z_off_t(stripes[i].rawSize));
    unsigned char adlerBytes[4];
    putBigEndian(adlerBytes, quint32(adler));

    qsizetype compressed = 2 + 4;
    for (const Stripe &stripe : stripes)
        compressed += qsizetype(stripe.data.size());

    QByteArray png;
    png.reserve(8 + 25 + 12 * qsizetype(stripes.size()) + compressed + 12);
    png.append(reinterpret_cast<const char *>(kSignature), 8);

    unsigned char header[13];
    putBigEndian(header, quint32(source.size.width()));
    putBigEndian(header + 4, quint32(source.size.height()));
    header[8] = 8; // bits per channel
    header[9] = layout == Layout::rgb ? 2 : 6; // truecolour, with or without alpha
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering
    header[12] = 0; // not interlaced
    appendChunk(png, "IHDR", header, sizeof header);

    // One IDAT per stripe; the first carries the zlib header, the last the checksum.
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        const Stripe &stripe = stripes[i];
        const bool first = i == 0;
        const bool last = i + 1 == stripes.size();
        const auto length =
            quint32(stripe.data.size() + (first ? sizeof zlibHeader : 0) + (last ? 4 : 0));
        appendChunkHeader(png, length, "IDAT");
        if (first)
            png.append(reinterpret_cast<const char *>(zlibHeader), sizeof zlibHeader);
        png.append(reinterpret_cast<const char *>(stripe.data.data()),
                   qsizetype(stripe.data.size()));
        quint32 crc = stripe.crc;
        if (last) {
            png.append(reinterpret_cast<const char *>(adlerBytes), 4);
            crc = quint32(crc32_combine(crc, crcOf(adlerBytes, 4), 4));
        }
        unsigned char crcBytes[4];
        putBigEndian(crcBytes, crc);
        png.append(reinterpret_cast<const char *>(crcBytes), 4);
    }
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace

QByteArray encodePng(const QImage &input, const PngEncodeOptions &options)
{
    if (input.isNull() || input.width() < 1 || input.height() < 1)
        throw PngEncodeError("the picture is empty");

    QImage image = input;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull())
            throw PngEncodeError("the picture could not be converted (out of memory)");
    }
    return encodeFrom({ image.size(), image.format(), &image, nullptr, false }, options);
}

QByteArray encodePng(QSize size, QImage::Format format, const PngBandPainter &paint,
                     const PngEncodeOptions &options)
{
    if (size.width() < 1 || size.height() < 1 || !paint)
        throw PngEncodeError("the picture is empty");
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        throw PngEncodeError("bands must be painted in a 32-bit format");
    return encodeFrom({ size, format, nullptr, &paint, false }, options);
}

QCoro::Task<QByteArray> encodePngAsync(QImage image, PngEncodeOptions options)
{
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, image = std::move(image), options] {
        try {
            promise->addResult(encodePng(image, options));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

} // namespace pictarra::app
