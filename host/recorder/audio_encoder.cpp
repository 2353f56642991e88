/*
 * Collects 16-bit PCM of any length in `pending`, cuts it into frames of the size the encoder asks
 * for, and hands the resulting packets to the caller's sink. Open has to succeed first, since
 * Write and Flush use the context it makes. Write leaves a remainder in `pending` for the next
 * call; Flush encodes that remainder and ends the stream, so no sound can follow it.
 */
#include "host/recorder/audio_encoder.h"

#include <algorithm>

namespace pictarra::recorder {

int AudioEncoder::Open(bool globalHeader)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        return AVERROR_ENCODER_NOT_FOUND;
    }
    context.reset(avcodec_alloc_context3(codec));
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!context || !frame || !packet) {
        return AVERROR(ENOMEM);
    }
    AVCodecContext *c = context.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = sampleRate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = bitRate;
    // One tick per sample, so a time stamp is simply a count of stereo frames.
    c->time_base = AVRational { 1, sampleRate };
    if (globalHeader) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int result = avcodec_open2(c, codec, nullptr);
    if (result < 0) {
        return result;
    }
    frame->format = c->sample_fmt;
    frame->sample_rate = sampleRate;
    frame->nb_samples = c->frame_size;
    result = av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    if (result >= 0) {
        result = av_frame_get_buffer(frame.get(), 0);
    }
    pending.reserve(size_t(c->frame_size) * channels * 2);
    return result < 0 ? result : 0;
}

int AudioEncoder::Write(const int16_t *interleaved, int64_t frames, const PacketSink &sink)
{
    const int64_t frameSize = context->frame_size;
    pending.insert(pending.end(), interleaved, interleaved + frames * channels);
    int64_t used = 0;
    int result = 0;
    // With an encoder frame of 1024 and 2500 frames pending, two are encoded, `used` ends at 2048
    // and 452 frames wait for the next call.
    while (result >= 0 && int64_t(pending.size()) / channels - used >= frameSize) {
        result = EncodePending(used, sink);
        used += frameSize;
    }
    // Erased once, after the loop, because the offsets passed to EncodePending count from the
    // unchanged beginning of `pending`.
    pending.erase(pending.begin(), pending.begin() + used * channels);
    return result;
}

int AudioEncoder::EncodePending(int64_t offset, const PacketSink &sink)
{
    const int64_t available = int64_t(pending.size()) / channels - offset;
    const int count = int(std::min<int64_t>(available, context->frame_size));
    // A frame still held by the encoder is replaced by a fresh one of full size.
    frame->nb_samples = context->frame_size;
    int result = av_frame_make_writable(frame.get());
    if (result < 0) {
        return result;
    }
    frame->nb_samples = count;
    auto *left = reinterpret_cast<float *>(frame->data[0]);
    auto *right = reinterpret_cast<float *>(frame->data[1]);
    const int16_t *source = pending.data() + offset * channels;
    // Splits interleaved samples into the two planes the encoder takes. Dividing by 32768 maps
    // -32768 to exactly -1.0 and 32767 to just below 1.0.
    for (int i = 0; i < count; ++i) {
        left[i] = source[2 * i] / 32768.0f;
        right[i] = source[2 * i + 1] / 32768.0f;
    }
    frame->pts = nextPts;
    nextPts += count;
    result = avcodec_send_frame(context.get(), frame.get());
    return result < 0 ? result : Drain(sink);
}

int AudioEncoder::Flush(const PacketSink &sink)
{
    int result = 0;
    if (!pending.empty()) {
        result = EncodePending(0, sink);
        pending.clear();
    }
    // A null frame tells the encoder that the stream ends, so it releases the packets it was
    // holding. AVERROR_EOF means it was told before, which is no failure.
    const int flushed = avcodec_send_frame(context.get(), nullptr);
    if (flushed < 0 && flushed != AVERROR_EOF) {
        return flushed;
    }
    const int drained = Drain(sink);
    return result < 0 ? result : drained;
}

int AudioEncoder::Drain(const PacketSink &sink)
{
    for (;;) {
        const int result = avcodec_receive_packet(context.get(), packet.get());
        // EAGAIN means the encoder wants more input, EOF that it has nothing left; both are the
        // normal way out.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return 0;
        }
        if (result < 0) {
            return result;
        }
        // The one packet is reused and its data released right after the call, so a sink that
        // keeps the data needs its own reference.
        sink(packet.get());
        av_packet_unref(packet.get());
    }
}

} // namespace pictarra::recorder
