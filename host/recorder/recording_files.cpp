#include "host/recorder/recording_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace pictarra::recorder {

namespace {

constexpr std::string_view kRecordingSuffix = ".pictarra-recording";
constexpr std::string_view kFinishingSuffix = ".pictarra-finishing";

std::string HiddenNext(const std::string &destination, std::string_view suffix)
{
    const std::filesystem::path p(destination);
    return (p.parent_path() / ("." + p.filename().string() + std::string(suffix))).string();
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// The destination a hidden recording or finishing file stands for.
std::string DestinationOf(const std::string &hidden, std::string_view suffix)
{
    const std::filesystem::path p(hidden);
    std::string name = p.filename().string();
    name = name.substr(1, name.size() - 1 - suffix.size());
    return (p.parent_path() / name).string();
}

bool ReadExactly(int fd, int64_t offset, uint8_t *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, offset + int64_t(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += size_t(got);
    }
    return true;
}

uint64_t BigEndian(const uint8_t *bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Takes care of a recording file that no running recording holds: true when it is dealt with
// (moved to its destination, removed, or gone already), false while a recording holds it.
bool ReleaseAbandoned(const std::string &recording)
{
    UniqueFd fd(::open(recording.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        return errno == ENOENT;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    struct stat held = {};
    struct stat named = {};
    if (::fstat(fd.Get(), &held) != 0 || held.st_nlink == 0 ||
        ::stat(recording.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev) {
        return true; // someone else dealt with it meanwhile
    }
    const std::string destination = DestinationOf(recording, kRecordingSuffix);
    // A rewrite that was under way when the recording's process died is of no use.
    ::unlink(FinishingPathFor(destination).c_str());
    const int64_t playable = PlayableLength(fd.Get());
    if (playable > 0 && ::ftruncate(fd.Get(), playable) == 0 &&
        MoveIntoPlace(recording, destination, false) == 0) {
        return true;
    }
    ::unlink(recording.c_str());
    return true;
}

} // namespace

std::string RecordingPathFor(const std::string &destination)
{
    return HiddenNext(destination, kRecordingSuffix);
}

std::string FinishingPathFor(const std::string &destination)
{
    return HiddenNext(destination, kFinishingSuffix);
}

int CreateRecordingFile(const std::string &destination, UniqueFd &out)
{
    const std::string recording = RecordingPathFor(destination);
    for (int attempt = 0; attempt < 20; ++attempt) {
        UniqueFd fd(::open(recording.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd) {
            if (errno != EEXIST) {
                return AVERROR(errno);
            }
            if (!ReleaseAbandoned(recording)) {
                return AVERROR(EBUSY);
            }
            continue;
        }
        // Between the creation and the lock, a clean-up in another process may have taken the
        // empty file for an abandoned one; it removes it, and the next attempt starts afresh.
        struct stat status = {};
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.Get(), &status) != 0 ||
            status.st_nlink == 0) {
            fd.Reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        out = std::move(fd);
        return 0;
    }
    return AVERROR(EBUSY);
}

int MoveIntoPlace(const std::string &from, const std::string &to, bool overwrite)
{
    if (overwrite) {
        return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : AVERROR(errno);
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return AVERROR(errno);
    }
    // File systems without an atomic no-replace rename: a new link refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return AVERROR(errno);
    }
    ::unlink(from.c_str());
    return 0;
}

int64_t PlayableLength(int fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        return 0;
    }
    const int64_t size = status.st_size;
    int64_t offset = 0;
    int64_t playable = 0;
    bool header = false; // the movie box that describes the tracks
    bool fragmentOpen = false; // a fragment's index whose data has not come yet
    std::array<uint8_t, 16> head {};
    while (offset + 8 <= size) {
        if (!ReadExactly(fd, offset, head.data(), 8)) {
            break;
        }
        uint64_t length = BigEndian(head.data(), 4);
        const std::string type(reinterpret_cast<const char *>(head.data() + 4), 4);
        if (length == 1) {
            if (offset + 16 > size || !ReadExactly(fd, offset + 8, head.data() + 8, 8)) {
                break;
            }
            length = BigEndian(head.data() + 8, 8);
        }
        if (length < 8 || uint64_t(size - offset) < length) {
            break; // the box runs past the end: cut off while it was written
        }
        offset += int64_t(length);
        if (type == "moov") {
            header = true;
        } else if (type == "moof") {
            fragmentOpen = true;
        } else if (type == "mdat" && fragmentOpen && header) {
            fragmentOpen = false;
            playable = offset;
        } else if (type == "mfra" && !fragmentOpen && playable > 0) {
            playable = offset; // the index of the fragments, written last
        }
    }
    return playable;
}

void CleanUpAbandonedRecordings(const std::string &folder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] != '.') {
            continue;
        }
        if (EndsWith(name, kRecordingSuffix)) {
            ReleaseAbandoned(it->path().string());
        } else if (EndsWith(name, kFinishingSuffix)) {
            // A rewrite exists only while its recording file does.
            const std::string destination = DestinationOf(it->path().string(), kFinishingSuffix);
            struct stat status = {};
            if (::lstat(RecordingPathFor(destination).c_str(), &status) != 0 && errno == ENOENT) {
                ::unlink(it->path().c_str());
            }
        }
    }
}

} // namespace pictarra::recorder
