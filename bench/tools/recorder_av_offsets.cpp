// Prints how far the sound of a recording of recorder_av_scene lies behind its picture at each
// beep (milliseconds, negative when early), and the jumps in the computer's steady 440 Hz tone.
//   recorder_av_offsets FILE X Y [--frames] < scene-output
// X, Y: where the scene's window corner lies in the recorded picture. --frames: also prints the
// clock every frame shows, beside the frame's time in the file.
#include "recorder_av_sync.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE X Y [--frames] < scene-output\n", argv[0]);
        return 2;
    }
    using namespace pictarra::media_probe;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return 1;
    }
    const std::vector<double> beeps = ParseBeepTimes(input.readAll());
    const QPoint origin(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc > 4 && std::string(argv[4]) == "--frames") {
        ForEachVideoFrame(argv[1], [&](double time, const QImage &frame) {
            if (const auto clock = ReadSceneClock(frame, origin)) {
                std::printf("frame at %8.4f s of the file shows clock %u ms\n", time, *clock);
            }
            return true;
        });
    }
    const auto offsets =
        MeasureBeepOffsets(argv[1], origin, beeps);
    for (const BeepOffset &o : offsets) {
        std::printf("beep at %8.3f s of the file: sound %+7.1f ms\n", o.videoTime, o.OffsetMs());
    }
    if (const auto audio = DecodeAudioSamples(argv[1])) {
        std::vector<std::pair<double, double>> skip;
        for (const double onset : ToneOnsets(*audio, kSceneBeepFrequency)) {
            skip.emplace_back(onset - 0.05, onset + 0.2);
        }
        const double end = audio->TimeOf(audio->left.size());
        std::printf("jumps in the 440 Hz tone: %d in the first 3 s, %d in all\n",
                    CountToneJumps(*audio, 440.0, audio->startTime + 0.02, audio->startTime + 3.0,
                                   skip),
                    CountToneJumps(*audio, 440.0, audio->startTime + 0.02, end - 0.05, skip));
    }
    return offsets.empty() ? 1 : 0;
}
