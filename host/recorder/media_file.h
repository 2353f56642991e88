#pragma once

#include "host/recorder/ffmpeg_handles.h"

#include <string>

namespace pictarra::recorder {

// The MP4 file of one recording. While recording it is written as fragments of at most 2 s,
// each flushed to disk when complete, so a recording cut off by a crash still plays up to its
// last whole fragment. Not thread-safe: the recorder serialises every call.
class MediaFile
{
public:
    MediaFile() = default;
    ~MediaFile();
    MediaFile(const MediaFile &) = delete;
    MediaFile &operator=(const MediaFile &) = delete;

    // Creates (or truncates) the file; 0 or the library's error code.
    int Create(const std::string &path);
    // Adds a stream for the encoder; its index is the order of the calls, from 0.
    int AddStream(const AVCodecContext *encoder);
    int Begin();
    // Writes one encoded packet whose time stamps are in `timeBase`.
    int Write(AVPacket *packet, int streamIndex, AVRational timeBase);
    // Ends the last fragment and closes the file.
    int Finish();
    // Closes the file unfinished and deletes it; nothing happens when it was never created.
    void Remove();

    bool IsCreated() const { return created; }
    const std::string &Path() const { return path; }

private:
    AvOutputPtr output;
    std::string path;
    bool created = false;
    bool begun = false;
};

// Rewrites a finished fragmented MP4 as a regular one with its index at the front, replacing the
// file only once the new one is complete. 0 or the library's (or the system's) error code; on
// failure the fragmented file stays as it was.
int Defragment(const std::string &path);

} // namespace pictarra::recorder
