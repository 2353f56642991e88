#pragma once

// The files of a recording on its way to its destination. A recording is written to a hidden
// file next to the destination, created exclusively and locked for as long as the recording
// runs, and reaches its destination only when it is finished; what a crash leaves behind is
// recovered or removed by the next recording into the same folder.

#include "host/recorder/fd_io.h"

#include <cstdint>
#include <string>

namespace pictarra::recorder {

// ".<name>.pictarra-recording" next to the destination: the recording while it runs.
std::string RecordingPathFor(const std::string &destination);
// ".<name>.pictarra-finishing" next to the destination: the finished recording being rewritten.
std::string FinishingPathFor(const std::string &destination);

// Creates the recording file for `destination`, exclusively and locked. 0, AVERROR(EBUSY) while
// another recording writes to the same destination, or the system's error.
int CreateRecordingFile(const std::string &destination, UniqueFd &fd);

// Renames `from` to `to`; an existing `to` is replaced only with `overwrite`, otherwise the
// move fails with AVERROR(EEXIST). 0 or the system's error.
int MoveIntoPlace(const std::string &from, const std::string &to, bool overwrite);

// How much of a fragmented MP4, from its start, plays: up to the end of its last complete
// fragment. 0 when not even one fragment is complete.
int64_t PlayableLength(int fd);

// Recordings that crashed in `folder`: a recording that plays is moved to its destination when
// that name is still free, everything else is removed. Files of running recordings stay.
void CleanUpAbandonedRecordings(const std::string &folder);

} // namespace pictarra::recorder
