// The video side of a running recording: the capture thread, paced by the clock, and the encoder
// thread behind it.

#include "host/recorder/screen_recorder.h"

#include "host/recorder/area_grabber.h"
#include "host/recorder/clock.h"
#include "host/recorder/media_file.h"
#include "host/recorder/thread_priority.h"

#include <chrono>

namespace pictarra::recorder {

namespace {

std::chrono::steady_clock::time_point ClockPoint(int64_t time100ns)
{
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(time100ns * 100));
}

} // namespace

void ScreenRecorder::CaptureLoop()
{
    RaiseThreadPriority();
    // X11 reports no "new frame"; the thread wakes once per frame period on the recording's
    // timeline (which stands still while paused) and reads the screen.
    int64_t next = 0;
    std::unique_lock lock(wakeLock);
    while (recording) {
        if (paused) {
            wake.wait(lock, [this] { return !recording || !paused; });
            continue;
        }
        const int64_t timeline = Now100ns() - startTime - pausedTotal;
        if (timeline < next) {
            wake.wait_until(lock, ClockPoint(startTime + pausedTotal + next));
            continue;
        }
        // Periods that passed while the last frame was being handled are dropped, not caught up.
        const int64_t late = (timeline - next) / plan.frameDuration;
        droppedFrames += uint64_t(late);
        next += (late + 1) * plan.frameDuration;
        lock.unlock();
        CaptureFrame(timeline);
        lock.lock();
    }
}

void ScreenRecorder::CaptureFrame(int64_t time)
{
    if (time < 0) {
        return;
    }
    // Frames closer than 90 % of a period to the last one written are not written.
    if (lastVideoTime >= 0 && time < lastVideoTime + plan.frameDuration * 9 / 10) {
        ++droppedFrames;
        return;
    }
    int buffer = -1;
    for (int i = 0; i < plan.bufferCount; ++i) {
        uint8_t expected = 0;
        if (bufferBusy[size_t(i)].compare_exchange_strong(expected, 1)) {
            buffer = i;
            break;
        }
    }
    if (buffer < 0) {
        // The encoder is behind: drop rather than queue.
        ++droppedFrames;
        return;
    }
    if (!grabber->Grab()) {
        bufferBusy[size_t(buffer)] = 0;
        ++droppedFrames;
        return;
    }
    const ScreenRect area = plan.CaptureRect();
    if (const CursorImage *image = cursor ? grabber->Cursor() : nullptr) {
        BlendCursor(*image, grabber->Pixels(), grabber->Stride(), int(plan.captureWidth),
                    int(plan.captureHeight), area.left, area.top);
    }
    AVFrame *frame = frames[size_t(buffer)].get();
    converter.Convert(grabber->Pixels(), grabber->Stride(), frame);
    ApplyOverlayChange();
    if (!overlay.IsEmpty()) {
        overlay.BlendInto(frame);
    }

    {
        std::lock_guard lock(queueLock);
        if (!recording) {
            bufferBusy[size_t(buffer)] = 0;
            return;
        }
        queue.emplace_back(buffer, time);
        ++videoFrames;
        lastVideoTime = time;
    }
    queueSignal.notify_one();
}

void ScreenRecorder::ApplyOverlayChange()
{
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    int32_t width = 0;
    int32_t height = 0;
    {
        std::lock_guard lock(overlayLock);
        if (!overlayChanged) {
            return;
        }
        overlayChanged = false;
        pixels = overlayPixels;
        width = overlayWidth;
        height = overlayHeight;
    }
    // Stretching happens here, once per new image, outside the lock.
    if (pixels && !pixels->empty() && width > 0 && height > 0 &&
        pixels->size() == size_t(width) * size_t(height) * 4) {
        overlay.Set(pixels->data(), width, height, int(plan.width), int(plan.height));
    } else {
        overlay.Set(nullptr, 0, 0, int(plan.width), int(plan.height));
    }
}

void ScreenRecorder::EncodeLoop()
{
    RaiseThreadPriority();
    const auto sink = [this](AVPacket *packet) { WriteVideoPacket(packet); };
    for (;;) {
        std::pair<int, int64_t> item;
        {
            std::unique_lock lock(queueLock);
            queueSignal.wait(lock, [this] { return encoderStopping || !queue.empty(); });
            if (queue.empty()) {
                break;
            }
            item = queue.front();
            queue.pop_front();
        }
        // The encoder copies the pixels before it returns: the buffer is free again after it.
        // A frame the encoder refuses is lost, and the recording goes on.
        video.Encode(frames[size_t(item.first)].get(), item.second, sink);
        bufferBusy[size_t(item.first)] = 0;
    }
    bool flush = false;
    {
        std::lock_guard lock(queueLock);
        flush = encoderFlush;
    }
    if (flush) {
        video.Flush(sink);
    }
}

void ScreenRecorder::WriteVideoPacket(AVPacket *packet)
{
    std::lock_guard lock(writerLock);
    file->Write(packet, videoStream, VideoEncoder::timeBase);
}

} // namespace pictarra::recorder
