// Encodes raw YUV 4:2:0 frames from standard input with the recorder's own video encoder and
// file, so that its size and quality can be set against another encoder fed the same frames.
//   recorder_encode_raw WIDTH HEIGHT FPS OUT.mp4 [vbr BITRATE | quality Q [faster]] < frames.yuv
// "faster": the encoder steps to its faster search after the first frame, as it does in a
// recording that falls behind.
#include "host/recorder/media_file.h"
#include "host/recorder/video_encoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace pictarra::recorder;

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s WIDTH HEIGHT FPS OUT.mp4 [vbr BITRATE | quality Q [faster]] < yuv420p\n",
                     argv[0]);
        return 2;
    }
    VideoEncoderSettings settings;
    settings.width = uint32_t(std::atoi(argv[1]));
    settings.height = uint32_t(std::atoi(argv[2]));
    settings.fps = std::atoi(argv[3]);
    settings.gopSize = 2 * settings.fps;
    settings.bitrate = 16'000'000;
    const bool faster = argc > 7 && std::strcmp(argv[7], "faster") == 0;
    if (argc > 6 && std::strcmp(argv[5], "vbr") == 0) {
        settings.bitrate = std::atoll(argv[6]);
    } else if (argc > 6 && std::strcmp(argv[5], "quality") == 0) {
        settings.rateControl = RateControl::Quality;
        settings.quality = std::atoi(argv[6]);
    }
    VideoEncoder video;
    MediaFile file;
    if (video.Open(settings) < 0 || file.Create(argv[4], true) < 0 ||
        file.AddStream(video.Context()) < 0 || file.Begin() < 0) {
        std::fprintf(stderr, "cannot set up the encoder or %s\n", argv[4]);
        return 1;
    }
    AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = int(settings.width);
    frame->height = int(settings.height);
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return 1;
    }
    const auto sink = [&](AVPacket *packet) { file.Write(packet, 0, video.TimeBase()); };
    for (int64_t slot = 0;; ++slot) {
        if (av_frame_make_writable(frame.get()) < 0) {
            return 1;
        }
        bool complete = true;
        for (int plane = 0; plane < 3 && complete; ++plane) {
            const int w = plane ? frame->width / 2 : frame->width;
            const int h = plane ? frame->height / 2 : frame->height;
            for (int y = 0; y < h && complete; ++y) {
                complete = std::fread(frame->data[plane] + y * frame->linesize[plane], 1,
                                      size_t(w), stdin) == size_t(w);
            }
        }
        if (!complete) {
            break;
        }
        if (video.Encode(frame.get(), slot, sink) < 0) {
            return 1;
        }
        if (faster && slot == 0 && video.StepFaster(sink) < 0) {
            std::fprintf(stderr, "the encoder cannot step to its faster search\n");
            return 1;
        }
    }
    video.Flush(sink);
    return file.Finish() < 0 ? 1 : 0;
}
