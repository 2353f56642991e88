#pragma once

#include "host/recorder/ffmpeg_handles.h"
#include "host/recorder/recording_request.h"

#include <cstdint>
#include <functional>

namespace pictarra::recorder {

struct VideoEncoderSettings
{
    bool hevc = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t fps = 30;
    int64_t bitrate = 0; // bits per second
    RateControl rateControl = RateControl::Vbr;
    int32_t quality = 70; // 1 ... 100, for RateControl::Quality
    int32_t gopSize = 60;
    bool globalHeader = true; // the container wants the parameter sets out of band (MP4 does)
};

// The x264/x265 constant rate factor standing for a quality of 1 (worst) ... 100 (best); the
// default quality 70 lands near x264's own default of 23.
double ConstantRateFactor(int32_t quality);

// The constant rate factor that VBR aims at, capped by its bitrate: each encoder's own default,
// which the two libraries tuned to look alike.
double VbrRateFactor(bool hevc);

// H.264 (High profile) through libx264 or H.265 (Main profile) through libx265, fed with
// YUV 4:2:0 frames stamped with their slot on the frame-rate grid (see FrameSlots).
class VideoEncoder
{
public:
    using PacketSink = std::function<void(AVPacket *)>;

    // 0, or the library's error code when the encoder is missing or refuses the settings.
    int Open(const VideoEncoderSettings &settings);
    AVCodecContext *Context() const { return context.get(); }

    // Encodes the frame of slot `slot` (one frame period each) and hands every finished packet to
    // the sink; the frame's pixels are no longer referenced when this returns.
    int Encode(AVFrame *frame, int64_t slot, const PacketSink &sink);
    // Drains the frames still held for look-ahead.
    int Flush(const PacketSink &sink);

    // Whether a faster setting is left for an encoder that cannot keep up.
    bool CanStepFaster() const { return !stepped && !settings.hevc; }
    // Continues the stream with a faster, coarser search for the rest of the recording: a new
    // encoder whose parameter sets are identical to the current one's (so the file's single set
    // of headers stays right for every frame) takes over at a key frame once the current one has
    // handed out everything it holds. 0 on success; on failure the current encoder goes on and
    // no further step is tried.
    int StepFaster(const PacketSink &sink);
    bool SteppedFaster() const { return steppedOk; }

    // The packets' time base: a sixteenth of a frame period. Frames are shown on whole periods;
    // the finer steps leave room for decode times where one encoder hands over to the next.
    AVRational TimeBase() const { return timeBase; }
    static constexpr int timeBaseSteps = 16;

private:
    static int OpenContext(const VideoEncoderSettings &settings, bool faster,
                           AvCodecContextPtr &opened);
    int Drain(const PacketSink &sink);

    VideoEncoderSettings settings;
    AvCodecContextPtr context;
    AvPacketPtr packet;
    AVRational timeBase { 1, 30 };
    bool stepped = false; // a step was tried
    bool steppedOk = false;
    // Decode times only ever grow, across the hand-over from one encoder to the next as well.
    int64_t lastDts = AV_NOPTS_VALUE;
};

} // namespace pictarra::recorder
