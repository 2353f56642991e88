// The video side of a running recording, as a pipeline of three threads so that a slow step
// never holds up the grabbing: capture (paced by the clock, grabs the screen and the pointer into
// one of a few grab buffers), conversion (pointer, colour conversion, scaling and overlay into
// one of the frame buffers) and encoding (encoder and file).

#include "host/recorder/screen_recorder.h"

#include "host/recorder/area_grabber.h"
#include "host/recorder/clock.h"
#include "host/recorder/media_file.h"
#include "host/recorder/thread_priority.h"

#include <algorithm>
#include <chrono>

namespace pictarra::recorder {

namespace {

std::chrono::steady_clock::time_point ClockPoint(int64_t time100ns)
{
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(time100ns * 100));
}

// Claims the first free buffer of the first `count`; -1 when all are busy.
template<size_t N> int ClaimBuffer(std::array<std::atomic<uint8_t>, N> &busy, int count)
{
    for (int i = 0; i < count; ++i) {
        uint8_t expected = 0;
        if (busy[size_t(i)].compare_exchange_strong(expected, 1)) {
            return i;
        }
    }
    return -1;
}

} // namespace

void ScreenRecorder::StartVideoPipeline()
{
    frameSlots = FrameSlots(plan.fps);
    lastQueuedSlot = -1;
    grabbed.clear();
    queue.clear();
    for (auto &busy : grabBusy) {
        busy = 0;
    }
    converterStopping = false;
    discardFrames = false;
    encoderStopping = false;
    encoderFlush = false;
    encoderThread = std::thread(&ScreenRecorder::EncodeLoop, this);
    try {
        convertThread = std::thread(&ScreenRecorder::ConvertLoop, this);
    } catch (...) {
        EndVideoPipeline(false);
        throw;
    }
}

void ScreenRecorder::EndVideoPipeline(bool finish)
{
    {
        std::lock_guard lock(queueLock);
        converterStopping = true;
        discardFrames = !finish;
        if (!finish) {
            grabbed.clear();
        }
    }
    convertSignal.notify_all();
    bufferFreed.notify_all();
    if (convertThread.joinable()) {
        convertThread.join();
    }
    {
        std::lock_guard lock(queueLock);
        encoderStopping = true;
        encoderFlush = finish;
        if (!finish) {
            queue.clear();
        }
    }
    queueSignal.notify_all();
    if (encoderThread.joinable()) {
        encoderThread.join();
    }
}

void ScreenRecorder::CaptureLoop()
{
    RaiseThreadPriority();
    // X11 reports no "new frame": the thread wakes once per frame period on the recording's
    // timeline (which stands still while paused) and reads the screen. It wakes at the next
    // slot's own time; a wake-up late by more than a quarter period (after a slow grab) leaves
    // that slot empty and waits for the next, whose time the picture then matches.
    int64_t nextSlot = 0;
    std::unique_lock lock(wakeLock);
    while (recording) {
        if (paused) {
            wake.wait(lock, [this] { return !recording || !paused; });
            continue;
        }
        const int64_t timeline = Now100ns() - startTime - pausedTotal;
        const int64_t opens = frameSlots.Opens(nextSlot);
        if (timeline < opens) {
            wake.wait_until(lock, ClockPoint(startTime + pausedTotal + opens));
            continue;
        }
        lock.unlock();
        CaptureFrame(timeline);
        lock.lock();
        // Slots whose time passed while this frame was grabbed, or that were woken for too late,
        // stay empty; the file shows them as a longer frame, and the statistics count them.
        nextSlot = std::max(frameSlots.Last(), frameSlots.At(timeline)) + 1;
    }
}

void ScreenRecorder::CaptureFrame(int64_t time)
{
    const std::optional<int64_t> slot = frameSlots.SlotFor(time);
    if (!slot) {
        return;
    }
    const int buffer = ClaimBuffer(grabBusy, grabber->BufferCount());
    if (buffer < 0) {
        // Conversion and encoding are behind by every grab buffer: this slot stays empty.
        return;
    }
    if (!grabber->Grab(buffer)) {
        grabBusy[size_t(buffer)] = 0;
        return;
    }
    {
        std::lock_guard lock(queueLock);
        if (!recording) {
            grabBusy[size_t(buffer)] = 0;
            return;
        }
        frameSlots.Take(*slot);
        grabbed.push_back({ buffer, *slot });
        lastVideoTime = time;
    }
    convertSignal.notify_one();
}

void ScreenRecorder::ConvertLoop()
{
    RaiseThreadPriority();
    const ScreenRect area = plan.CaptureRect();
    for (;;) {
        QueuedFrame item;
        int buffer = -1;
        {
            std::unique_lock lock(queueLock);
            convertSignal.wait(lock, [this] { return converterStopping || !grabbed.empty(); });
            if (grabbed.empty() || discardFrames) {
                break;
            }
            item = grabbed.front();
            grabbed.pop_front();
            // Waits for the encoder rather than drop: the grab buffers behind this one are what
            // absorbs a slow encoder, and the capture drops only when they are all taken.
            bufferFreed.wait(lock, [&] {
                buffer = ClaimBuffer(bufferBusy, plan.bufferCount);
                return buffer >= 0 || discardFrames;
            });
            if (buffer < 0) {
                grabBusy[size_t(item.buffer)] = 0;
                break;
            }
        }
        uint8_t *pixels = grabber->Pixels(item.buffer);
        if (const CursorImage *image = cursor ? grabber->Cursor(item.buffer) : nullptr) {
            BlendCursor(*image, pixels, grabber->Stride(), int(plan.captureWidth),
                        int(plan.captureHeight), area.left, area.top);
        }
        AVFrame *frame = frames[size_t(buffer)].get();
        converter.Convert(pixels, grabber->Stride(), frame);
        grabBusy[size_t(item.buffer)] = 0;
        ApplyOverlayChange();
        if (!overlay.IsEmpty()) {
            overlay.BlendInto(frame);
        }
        {
            std::lock_guard lock(queueLock);
            // Only frames of a running recording reach the file: a stop right after the start
            // leaves none.
            if (!recording) {
                bufferBusy[size_t(buffer)] = 0;
                continue;
            }
            droppedFrames += uint64_t(item.slot - lastQueuedSlot - 1);
            lastQueuedSlot = item.slot;
            ++videoFrames;
            queue.push_back({ buffer, item.slot });
        }
        queueSignal.notify_one();
    }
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
    // The slot since which every frame found the frame buffers all waiting for the encoder (but
    // for one the conversion may be filling): the encoder is slower than the screen at its
    // setting. After a second of that it steps to a faster one rather than let the capture drop
    // frames for the rest of the recording.
    int64_t behindSince = -1;
    for (;;) {
        QueuedFrame item;
        bool behind = false;
        {
            std::unique_lock lock(queueLock);
            queueSignal.wait(lock, [this] { return encoderStopping || !queue.empty(); });
            if (queue.empty()) {
                break;
            }
            item = queue.front();
            queue.pop_front();
            behind = queue.size() + 2 >= size_t(plan.bufferCount) && !encoderStopping;
        }
        if (!behind) {
            behindSince = -1;
        } else if (behindSince < 0) {
            behindSince = item.slot;
        } else if (item.slot - behindSince >= plan.fps && video.CanStepFaster()) {
            behindSince = -1;
            video.StepFaster(sink);
            if (video.SteppedFaster()) {
                fasterEncoderSlot = item.slot;
            }
        }
        // The encoder copies the pixels before it returns: the buffer is free again after it.
        // A frame the encoder refuses is lost, and the recording goes on.
        if (video.Encode(frames[size_t(item.buffer)].get(), item.slot, sink) < 0) {
            ++droppedFrames;
        }
        {
            std::lock_guard lock(queueLock);
            bufferBusy[size_t(item.buffer)] = 0;
        }
        bufferFreed.notify_one();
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
    file->Write(packet, videoStream, video.TimeBase());
}

} // namespace pictarra::recorder
