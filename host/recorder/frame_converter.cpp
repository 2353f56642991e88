/*
 * Open decides between two paths and Convert follows that choice. With equal sizes neither scaler
 * nor captured is created and pixels are converted straight into the caller's frame; otherwise
 * they pass through captured first. Open has to succeed before Convert, which takes the source
 * size from it.
 */
#include "host/recorder/frame_converter.h"

#include "host/recorder/bgrx_to_yuv.h"

namespace pictarra::recorder {

int FrameConverter::Open(int fromWidth, int fromHeight, int videoWidth, int videoHeight)
{
    width = videoWidth;
    height = videoHeight;
    sourceWidth = fromWidth;
    sourceHeight = fromHeight;
    if (fromWidth == videoWidth && fromHeight == videoHeight) {
        return 0;
    }
    captured.reset(av_frame_alloc());
    if (!captured) {
        return AVERROR(ENOMEM);
    }
    captured->format = AV_PIX_FMT_YUV420P;
    captured->width = fromWidth;
    captured->height = fromHeight;
    // Format, width and height must be set before this call, since they determine the planes it
    // allocates.
    if (const int result = av_frame_get_buffer(captured.get(), 0); result < 0) {
        return result;
    }
    scaler.reset(sws_getContext(fromWidth, fromHeight, AV_PIX_FMT_YUV420P, videoWidth, videoHeight,
                                AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    return scaler ? 0 : AVERROR(EINVAL);
}

void FrameConverter::Convert(const uint8_t *bgrx, int stride, AVFrame *frame)
{
    AVFrame *target = scaler ? captured.get() : frame;
    BgrxToYuv420(bgrx, stride, sourceWidth, sourceHeight, target->data[0], target->linesize[0],
                 target->data[1], target->linesize[1], target->data[2], target->linesize[2]);
    if (scaler) {
        // Row 0 and sourceHeight pass the whole picture as one slice.
        sws_scale(scaler.get(), captured->data, captured->linesize, 0, sourceHeight, frame->data,
                  frame->linesize);
    }
}

} // namespace pictarra::recorder
