#pragma once

#include "host/recorder/ffmpeg_handles.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pictarra::recorder {

// AAC, 2 channels at 48 kHz and 192 kbit/s, fed with contiguous interleaved 16-bit PCM in
// pieces of any length; time stamps count samples from the start of the track.
class AudioEncoder
{
public:
    using PacketSink = std::function<void(AVPacket *)>;

    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr int64_t bitRate = 192000;

    // 0, or the library's error code.
    int Open(bool globalHeader);
    AVCodecContext *Context() const { return context.get(); }

    // Appends `frames` stereo frames; every whole encoder frame collected goes to the encoder.
    int Write(const int16_t *interleaved, int64_t frames, const PacketSink &sink);
    // Encodes what is left (a shorter last frame) and drains the encoder.
    int Flush(const PacketSink &sink);

private:
    int EncodePending(int64_t count, const PacketSink &sink);
    int Drain(const PacketSink &sink);

    AvCodecContextPtr context;
    AvFramePtr frame;
    AvPacketPtr packet;
    std::vector<int16_t> pending; // interleaved, less than one encoder frame after each Write
    int64_t nextPts = 0;
};

} // namespace pictarra::recorder
