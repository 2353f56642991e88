#pragma once

#include "host/recorder/ffmpeg_handles.h"

#include <cstdint>
#include <memory>

namespace pictarra::recorder {

// An open file descriptor, closed with its owner.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd(fd)
    { }
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd &&other) noexcept
        : fd(other.Release())
    { }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int Get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    int Release()
    {
        const int released = fd;
        fd = -1;
        return released;
    }
    void Reset(int replacement = -1);

private:
    int fd = -1;
};

// FFmpeg's reading and writing through a descriptor the caller owns, at a position of its own,
// so that a file is only ever reached through the descriptor that was opened for it, never again
// by its name. The first failed write is kept: FFmpeg reports write errors late, or not at all.
class DescriptorIo
{
public:
    DescriptorIo(int fd, bool writable);
    ~DescriptorIo();
    DescriptorIo(const DescriptorIo &) = delete;
    DescriptorIo &operator=(const DescriptorIo &) = delete;

    // Null when it could not be made (out of memory).
    AVIOContext *Context() const { return context; }
    // The first write's failure (an AVERROR of the system's errno), 0 while every write worked.
    int WriteError() const { return writeError; }

private:
    static int Read(void *self, uint8_t *buffer, int size);
    static int Write(void *self, uint8_t *buffer, int size);
    static int64_t Seek(void *self, int64_t offset, int whence);

    int fd;
    int64_t position = 0;
    int writeError = 0;
    AVIOContext *context = nullptr;
};

} // namespace pictarra::recorder
