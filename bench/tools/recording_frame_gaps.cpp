// The frames a recording holds against the slots its span offers at its frame rate: the slots
// with no frame are the frames the recorder dropped (it never repeats one to fill a gap).
//   recording_frame_gaps FILE FPS
// Prints "frames N slots S missing M longest-gap MS".
#include "recorder_media_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE FPS\n", argv[0]);
        return 2;
    }
    using namespace pictarra::media_probe;
    const double fps = std::atof(argv[2]);
    const auto media = ProbeMedia(argv[1]);
    const ProbedStream *video = media ? media->Video() : nullptr;
    if (!video || video->pts.empty() || fps <= 0) {
        std::fprintf(stderr, "%s: no video in %s\n", argv[0], argv[1]);
        return 1;
    }
    std::vector<int64_t> pts = video->pts;
    std::sort(pts.begin(), pts.end());
    const double unit = double(video->timeBase.num) / video->timeBase.den;
    const auto slotOf = [&](int64_t t) { return std::llround(double(t - pts.front()) * unit * fps); };
    const long long slotCount = slotOf(pts.back()) + 1;
    double longest = 1000 / fps;
    for (size_t i = 1; i < pts.size(); ++i)
        longest = std::max(longest, double(pts[i] - pts[i - 1]) * unit * 1000);
    std::printf("frames %zu slots %lld missing %lld longest-gap %.0f\n", pts.size(), slotCount,
                slotCount - (long long)pts.size(), longest);
    return 0;
}
