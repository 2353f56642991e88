#pragma once

#include "host/recorder/fd_io.h"
#include "host/recorder/ffmpeg_handles.h"

#include <functional>
#include <memory>
#include <string>

namespace pictarra::recorder {

// The MP4 file of one recording. While recording it is a hidden file next to its destination
// (see recording_files.h), written as fragments of at most 2 s, each flushed to disk when
// complete, so a recording cut off by a crash still plays up to its last whole fragment. The
// destination is touched only by Finish and Salvage. Not thread-safe: the recorder serialises
// every call.
class MediaFile
{
public:
    MediaFile() = default;
    // An unfinished recording is removed.
    ~MediaFile();
    MediaFile(const MediaFile &) = delete;
    MediaFile &operator=(const MediaFile &) = delete;

    // Starts a recording for `path`, which must not exist unless `overwrite`. 0 or the error:
    // AVERROR(EEXIST) for an existing path, AVERROR(EISDIR) for a folder, AVERROR(EBUSY) while
    // another recording writes to the same path, or the system's error.
    int Create(const std::string &path, bool overwrite);
    // Adds a stream for the encoder; its index is the order of the calls, from 0.
    int AddStream(const AVCodecContext *encoder);
    int Begin();
    // Writes one encoded packet whose time stamps are in `timeBase`. After the first failed
    // write every further one fails at once with the same code.
    int Write(AVPacket *packet, int streamIndex, AVRational timeBase);
    // The first failed write's code; 0 while every write worked.
    int WriteError() const { return writeError; }
    // Called once, on the writing thread, with the first failed write's code.
    void OnWriteFailure(std::function<void(int)> callback) { writeFailed = std::move(callback); }
    // Ends the last fragment, rewrites the recording with its index in front (keeping it
    // fragmented when that fails, for it plays as it is) and moves it to its path.
    int Finish();
    // After a failed write: keeps the fragments that reached the disk whole and moves them to
    // the path. 0, or the reason nothing could be kept (the recording is removed then).
    int Salvage();
    // Removes the unfinished recording; the path is never touched.
    void Remove();

    bool IsCreated() const { return fd.Get() >= 0; }
    const std::string &Path() const { return path; }
    // The hidden file the recording is written to until it is finished.
    const std::string &RecordingPath() const { return recordingPath; }

private:
    void CloseOutput();
    int MoveToPath(const std::string &from);

    AvOutputPtr output;
    std::unique_ptr<DescriptorIo> io;
    UniqueFd fd;
    std::string path;
    std::string recordingPath;
    bool overwrite = false;
    bool begun = false;
    int writeError = 0;
    std::function<void(int)> writeFailed;
};

// Copies the fragmented recording read from `input` as a regular MP4 with its index in front
// into `output` (both descriptors stay the caller's). 0 or the library's error code.
int Defragment(int input, int output);

} // namespace pictarra::recorder
