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

double VbrRateFactor(bool hevc)
{
    return hevc ? 28.0 : 23.0;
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
    timeBase = AVRational { 1, settings.fps };
    c->time_base = timeBase;
    c->framerate = AVRational { settings.fps, 1 };
    c->sample_aspect_ratio = AVRational { 1, 1 };
    c->gop_size = settings.gopSize;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->thread_count = 0;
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
        // Constant quality with the bitrate as its ceiling: a still screen costs next to nothing,
        // busy content never exceeds the chosen rate. The ceiling holds over eight seconds, so
        // that a detailed key frame (up to a second's worth of bits on a grainy 1080p screen)
        // keeps its quality instead of being squeezed into one frame period's share.
        av_opt_set_double(c->priv_data, "crf", VbrRateFactor(settings.hevc), 0);
        c->rc_max_rate = settings.bitrate;
        c->rc_buffer_size = int(std::min<int64_t>(settings.bitrate * 8, INT32_MAX));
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
    const int result = avcodec_open2(c, codec, nullptr);
    if (result < 0) {
        context.reset();
    }
    return result;
}

int VideoEncoder::Encode(AVFrame *frame, int64_t slot, const PacketSink &sink)
{
    frame->pts = slot;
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
            packet->duration = 1;
        }
        sink(packet.get());
        av_packet_unref(packet.get());
    }
}

} // namespace pictarra::recorder
