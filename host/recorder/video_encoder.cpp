#include "host/recorder/video_encoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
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

int VideoEncoder::Open(const VideoEncoderSettings &wanted)
{
    settings = wanted;
    stepped = false;
    steppedOk = false;
    lastDts = AV_NOPTS_VALUE;
    timeBase = AVRational { 1, settings.fps * timeBaseSteps };
    packet.reset(av_packet_alloc());
    if (!packet) {
        return AVERROR(ENOMEM);
    }
    return OpenContext(settings, false, context);
}

int VideoEncoder::OpenContext(const VideoEncoderSettings &settings, bool faster,
                              AvCodecContextPtr &opened)
{
    opened.reset();
    const AVCodec *codec = avcodec_find_encoder_by_name(settings.hevc ? "libx265" : "libx264");
    if (!codec) {
        return AVERROR_ENCODER_NOT_FOUND;
    }
    AvCodecContextPtr made(avcodec_alloc_context3(codec));
    if (!made) {
        return AVERROR(ENOMEM);
    }
    AVCodecContext *c = made.get();
    c->width = int(settings.width);
    c->height = int(settings.height);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational { 1, settings.fps };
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
        if (faster) {
            // What "ultrafast" saves on the search, without what would change the parameter
            // sets (CABAC, the 8x8 transform, weighted prediction, B-frames, references): no
            // sub-pixel refinement, no partitions below 16x16, no adaptive quantisation, a fixed
            // B-frame pattern and no scene-cut look-ahead.
            av_opt_set(c->priv_data, "x264-params",
                       "subme=0:partitions=none:aq-mode=0:b-adapt=0:scenecut=0", 0);
        }
    }
    const int result = avcodec_open2(c, codec, nullptr);
    if (result < 0) {
        return result;
    }
    opened = std::move(made);
    return 0;
}

int VideoEncoder::StepFaster(const PacketSink &sink)
{
    if (!CanStepFaster() || !context) {
        return AVERROR(EINVAL);
    }
    stepped = true;
    AvCodecContextPtr next;
    if (const int result = OpenContext(settings, true, next); result < 0) {
        return result;
    }
    // The file carries one set of headers, written before the first frame.
    const AVCodecContext *now = context.get();
    if (next->extradata_size != now->extradata_size ||
        (now->extradata_size > 0 &&
         std::memcmp(next->extradata, now->extradata, size_t(now->extradata_size)) != 0)) {
        return AVERROR(EINVAL);
    }
    if (const int result = Flush(sink); result < 0) {
        return result;
    }
    context = std::move(next);
    steppedOk = true;
    return 0;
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
        av_packet_rescale_ts(packet.get(), context->time_base, timeBase);
        // A new encoder starts its decode times a few frames before its first one, which may
        // reach back to or past the last packet of the encoder it took over from. Those packets
        // decode a sixteenth of a frame apart instead, still before the frames they show: the
        // last packet before the hand-over decodes a whole frame before the new first frame.
        if (lastDts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && packet->dts <= lastDts) {
            packet->dts = lastDts + 1;
        }
        if (packet->dts != AV_NOPTS_VALUE) {
            lastDts = packet->dts;
        }
        sink(packet.get());
        av_packet_unref(packet.get());
    }
}

} // namespace pictarra::recorder
