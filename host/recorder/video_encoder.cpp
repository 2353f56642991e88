#include "host/recorder/video_encoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <string>

namespace pictarra::recorder {

double ConstantRateFactor(int32_t quality)
{
    return 12.0 + (100 - std::clamp(quality, 1, 100)) * 0.39;
}

int VideoEncoder::Open(const VideoEncoderSettings &settings)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(settings.hevc ? "libx265" : "libx264");
    if (!codec) {
        return AVERROR_ENCODER_NOT_FOUND;
    }
    context.reset(avcodec_alloc_context3(codec));
    packet.reset(av_packet_alloc());
    if (!context || !packet) {
        return AVERROR(ENOMEM);
    }
    AVCodecContext *c = context.get();
    c->width = int(settings.width);
    c->height = int(settings.height);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = timeBase;
    c->framerate = AVRational { settings.fps, 1 };
    c->sample_aspect_ratio = AVRational { 1, 1 };
    c->gop_size = settings.gopSize;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->thread_count = 0;
    // Frames in capture order: without reordering, decoding time equals presentation time, and
    // the file needs no start offset that a player could misjudge at either end.
    c->max_b_frames = 0;
    if (settings.globalHeader) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    switch (settings.rateControl) {
    case RateControl::Cbr:
        c->bit_rate = settings.bitrate;
        c->rc_max_rate = settings.bitrate;
        c->rc_buffer_size = int(std::min<int64_t>(settings.bitrate, INT32_MAX));
        break;
    case RateControl::Vbr:
        c->bit_rate = settings.bitrate;
        break;
    case RateControl::Quality:
        av_opt_set_double(c->priv_data, "crf", ConstantRateFactor(settings.quality), 0);
        break;
    }
    // The fastest presets that keep the full profile: x264's "ultrafast" would drop to
    // Constrained Baseline; x265's "ultrafast" stays Main.
    if (settings.hevc) {
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
        av_opt_set(c->priv_data, "profile", "main", 0);
        av_opt_set(c->priv_data, "x265-params", "log-level=none", 0);
    } else {
        av_opt_set(c->priv_data, "preset", "superfast", 0);
        av_opt_set(c->priv_data, "profile", "high", 0);
    }
    frameDuration = av_rescale_q(1, AVRational { 1, settings.fps }, timeBase);
    const int result = avcodec_open2(c, codec, nullptr);
    if (result < 0) {
        context.reset();
    }
    return result;
}

int VideoEncoder::Encode(AVFrame *frame, int64_t time, const PacketSink &sink)
{
    frame->pts = av_rescale_q(time, AVRational { 1, 10'000'000 }, timeBase);
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    const int result = avcodec_send_frame(context.get(), frame);
    if (result < 0) {
        return result;
    }
    return Drain(sink);
}

int VideoEncoder::Flush(const PacketSink &sink)
{
    const int result = avcodec_send_frame(context.get(), nullptr);
    if (result < 0 && result != AVERROR_EOF) {
        return result;
    }
    return Drain(sink);
}

int VideoEncoder::Drain(const PacketSink &sink)
{
    for (;;) {
        const int result = avcodec_receive_packet(context.get(), packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return 0;
        }
        if (result < 0) {
            return result;
        }
        if (packet->duration <= 0) {
            packet->duration = frameDuration;
        }
        sink(packet.get());
        av_packet_unref(packet.get());
    }
}

} // namespace pictarra::recorder
