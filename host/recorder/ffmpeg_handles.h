/*
 * Ties FFmpeg objects to std::unique_ptr, each with a deleter that calls the matching FFmpeg
 * release function. A unique_ptr does not call its deleter for null, so the deleters can use the
 * pointer unchecked.
 */
#pragma once

// Owning handles for the FFmpeg objects the recorder uses.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace pictarra::recorder {

// av_frame_free takes the address of a pointer in order to null it; here that is the deleter's own
// parameter, and the same holds for the packet and codec deleters.
struct AvFrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct AvPacketDeleter
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct AvCodecContextDeleter
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct SwsContextDeleter
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
// An input opened with avformat_open_input.
struct AvInputDeleter
{
    // Unlike avformat_free_context, this also closes the file that avformat_open_input opened.
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
// An output context together with the file it writes (closed first).
struct AvOutputDeleter
{
    void operator()(AVFormatContext *context) const
    {
        // Formats marked AVFMT_NOFILE do their own input and output, so there is no file to close
        // for them. The check reads oformat, so the context must have its output format set if pb
        // is set. Closing has to come first, as freeing the context does not close pb and would
        // lose the pointer to it.
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};

using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using AvInputPtr = std::unique_ptr<AVFormatContext, AvInputDeleter>;
using AvOutputPtr = std::unique_ptr<AVFormatContext, AvOutputDeleter>;

} // namespace pictarra::recorder
