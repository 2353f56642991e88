/*
 * Lets FFmpeg read and write through a file descriptor by way of callbacks, and closes owned
 * descriptors. FFmpeg gets the DescriptorIo object as its opaque pointer, and Read, Write and Seek
 * share the position kept there. The calls use pread and pwrite, so the descriptor's own offset is
 * neither used nor moved.
 */
#include "host/recorder/fd_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pictarra::recorder {

namespace {

constexpr int kBufferSize = 64 * 1024;

} // namespace

// The replacement must not be the descriptor already held: that would be closed and then kept as
// if open.
void UniqueFd::Reset(int replacement)
{
    if (fd >= 0) {
        ::close(fd);
    }
    fd = replacement;
}

DescriptorIo::DescriptorIo(int descriptor, bool writable)
    : fd(descriptor)
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
    if (!buffer) {
        return;
    }
    // FFmpeg keeps `this`, so the object has to stay at its address and outlive every use of the
    // context.
    context = avio_alloc_context(buffer, kBufferSize, writable ? 1 : 0, this, &Read,
                                 writable ? &Write : nullptr, &Seek);
    if (!context) {
        // Without a context nothing else owns the buffer.
        av_free(buffer);
    }
}

DescriptorIo::~DescriptorIo()
{
    if (context) {
        // The buffer is freed through the context because FFmpeg may have replaced the one
        // allocated in the constructor, and avio_context_free does not free it. Nothing is flushed
        // here, so buffered output must be flushed beforehand.
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
}

int DescriptorIo::Read(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<DescriptorIo *>(opaque);
    for (;;) {
        const ssize_t got = ::pread(self->fd, buffer, size_t(size), self->position);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return AVERROR(errno);
        }
        if (got == 0) {
            // FFmpeg expects the end of the file as this code, not as a count of 0.
            return AVERROR_EOF;
        }
        self->position += got;
        return int(got);
    }
}

int DescriptorIo::Write(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<DescriptorIo *>(opaque);
    // After one failure later writes are refused with the same error, so nothing is written beyond
    // the gap.
    if (self->writeError) {
        return self->writeError;
    }
    int done = 0;
    while (done < size) {
        // pwrite may take only part of the data, so the loop goes on with the rest from the
        // advanced position.
        const ssize_t put = ::pwrite(self->fd, buffer + done, size_t(size - done), self->position);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write that takes nothing sets no errno; it counts as an I/O error, as repeating it
            // might never end.
            self->writeError = put < 0 ? AVERROR(errno) : AVERROR(EIO);
            return self->writeError;
        }
        done += int(put);
        self->position += put;
    }
    return size;
}

int64_t DescriptorIo::Seek(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<DescriptorIo *>(opaque);
    struct stat status = {};
    // AVSEEK_FORCE is only a hint added to the mode and is masked off. AVSEEK_SIZE asks for the
    // file's size and leaves the position alone.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return ::fstat(self->fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    case SEEK_SET:
        self->position = offset;
        return self->position;
    case SEEK_CUR:
        self->position += offset;
        return self->position;
    case SEEK_END:
        if (::fstat(self->fd, &status) != 0) {
            return AVERROR(errno);
        }
        self->position = int64_t(status.st_size) + offset;
        return self->position;
    default:
        return AVERROR(EINVAL);
    }
}

} // namespace pictarra::recorder
