#pragma once

// Measures how sound and picture line up in a recording of the helper recorder_av_scene: its
// window shows the clock, and it reports when each of its beeps is played.

#include "recorder_media_probe.h"

#include <QImage>
#include <QPoint>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pictarra::media_probe {

constexpr double kSceneBeepFrequency = 2000.0;

// The scene's clock (milliseconds, 24 bits) shown in a frame whose window corner is at `origin`.
std::optional<uint32_t> ReadSceneClock(const QImage &frame, QPoint origin);

// The play times the scene printed ("beep <ms>" lines).
std::vector<double> ParseBeepTimes(const QByteArray &output);

// Where a tone starts in the sound, in seconds of the file: bursts of `frequency` at least half a
// second apart.
std::vector<double> ToneOnsets(const DecodedAudio &audio, double frequency);

// Where a tone sounds (at least half its strongest), in seconds of the file: from its start to
// its end, including one already under way when the file starts or still sounding at its end.
std::vector<std::pair<double, double>> ToneStretches(const DecodedAudio &audio, double frequency);

// Jumps in a steady tone of `frequency` (a click, a dropout, a change of phase) between `from`
// and `to` seconds of the file, leaving out the stretches in `skip`; jumps closer than 10 ms
// count once.
int CountToneJumps(const DecodedAudio &audio, double frequency, double from, double to,
                   const std::vector<std::pair<double, double>> &skip = {});

// Where a steady tone of `frequency` is missing between `from` and `to` seconds of the file: the
// starts of the 20 ms pieces in which it is weaker than half its usual strength there.
std::vector<double> ToneGaps(const DecodedAudio &audio, double frequency, double from, double to);

struct BeepOffset
{
    double beepMs = 0; // the scene's clock when it played
    double videoTime = 0; // seconds of the file at which the picture shows that clock
    double audioTime = 0; // seconds of the file at which the beep starts
    double OffsetMs() const { return (audioTime - videoTime) * 1000.0; } // sound late: positive
};

// For every beep the picture shows the time of (not those played while the recording was
// paused, nor one in the last 150 ms of the sound, which may cut it off), and whose start is
// found in the sound.
std::vector<BeepOffset> MeasureBeepOffsets(const std::string &path, QPoint origin,
                                           const std::vector<double> &beepsMs);

} // namespace pictarra::media_probe
