#pragma once

#include "host/recorder/audio_encoder.h"
#include "host/recorder/audio_timeline.h"
#include "host/recorder/ffmpeg_handles.h"
#include "host/recorder/frame_converter.h"
#include "host/recorder/frame_slots.h"
#include "host/recorder/overlay_layer.h"
#include "host/recorder/recording_border.h"
#include "host/recorder/recording_plan.h"
#include "host/recorder/recording_request.h"
#include "host/recorder/video_encoder.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pictarra::recorder {

class AreaGrabber;
class AudioSource;
class MediaFile;
class PulseConnection;

// Records one screen area at a time into an MP4 file. Start, Pause, Resume, Stop and SetOverlay
// are called on the host's UI thread; the recording itself runs on four threads of its own:
// capture (grabs the screen and the pointer), conversion (draws the pointer and the overlay,
// converts), encoding (video encoder and file) and audio (mixing on the recording's clock).
class ScreenRecorder
{
public:
    ScreenRecorder();
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder &) = delete;
    ScreenRecorder &operator=(const ScreenRecorder &) = delete;

    // The empty text and `info` when the recording runs; otherwise the reason, with everything
    // released again (and the file removed when it was created).
    std::string Start(const RecordingRequest &request, StartInfo &info);
    void Pause();
    void Resume();
    // Ends the recording and finishes the file; the empty text on success. Idle afterwards in
    // every case. A recording that ended by itself (a failed write, a lost display) is finished
    // with what it has, and its reason is the text.
    std::string Stop();
    // Ends the recording and removes what it wrote; its path is not touched.
    void Cancel();
    // Premultiplied RGBA stretched over the video from the next frame on; empty removes it.
    void SetOverlay(std::vector<uint8_t> pixels, int32_t width, int32_t height);

    // False again once a recording has ended by itself; Stop still finishes it.
    bool IsRecording() const { return recording; }
    bool IsPaused() const { return paused; }

    // What the running recording, or the last one, did with the frames it was offered.
    struct Statistics
    {
        uint64_t framesWritten = 0;
        // Frame slots left empty (grabbed too late, or no free buffer), plus frames the encoder
        // refused.
        uint64_t framesDropped = 0;
        uint64_t audioFrames = 0;
        // Seconds into the recording from which a faster encoder setting took over because the
        // encoder could not keep up; negative when it kept up.
        double fasterEncoderFrom = -1;
    };
    Statistics LastStatistics() const;

    // The overlay image waiting for (or used by) the next frame: its size, 0 x 0 for none.
    std::pair<int32_t, int32_t> OverlaySize() const;

    // How much the running recording holds, in 100 ns units (paused time left out).
    int64_t RecordingTime() const;
    // What the last start left out (audio sources that did not open), one text each.
    const std::vector<std::string> &StartWarnings() const { return startWarnings; }

private:
    Statistics CurrentStatistics() const;
    std::string SetUp(const RecordingRequest &request);
    std::string StartThreads();
    void Teardown();
    std::string FinishFile();
    // Ends the recording from any thread, keeping the first reason for Stop.
    void Abort(const std::string &reason);
    void OpenAudioSources(const RecordingRequest &request);

    void StartVideoPipeline();
    // Ends the conversion and encoder threads: with `finish`, after every frame that was handed
    // to the encoder is in the file (frames still unconverted once `recording` is clear are
    // left out); otherwise at once, discarding what waits.
    void EndVideoPipeline(bool finish);
    void CaptureLoop();
    void CaptureFrame(int64_t time);
    void ConvertLoop();
    void ApplyOverlayChange();
    void EncodeLoop();
    void AudioLoop();
    void WriteVideoPacket(AVPacket *packet);
    void WriteAudioPacket(AVPacket *packet); // writerLock held

    bool active = false; // between a successful Start and the Stop or Cancel (UI thread)
    std::atomic<bool> recording { false };
    std::atomic<bool> paused { false };
    std::atomic<int64_t> pausedTotal { 0 };
    int64_t pauseStart = 0;
    int64_t startTime = 0;
    RecordingPlan plan;
    bool cursor = true;
    int64_t lastVideoTime = -1; // capture thread
    FrameSlots frameSlots; // capture thread
    int64_t lastQueuedSlot = -1; // conversion thread
    std::atomic<uint64_t> videoFrames { 0 };
    std::atomic<uint64_t> droppedFrames { 0 };
    std::atomic<uint64_t> audioFrames { 0 };
    std::atomic<int64_t> fasterEncoderSlot { -1 }; // encoder thread
    Statistics lastStatistics;

    static constexpr int maxBuffers = 6;
    std::array<AvFramePtr, maxBuffers> frames;
    std::array<std::atomic<uint8_t>, maxBuffers> bufferBusy {};
    // Screen pictures between the capture and the conversion: enough for one being grabbed, one
    // being converted and one waiting.
    static constexpr int grabBuffers = 3;
    std::array<std::atomic<uint8_t>, grabBuffers> grabBusy {};

    std::mutex writerLock; // the encoders' output and the file
    std::unique_ptr<MediaFile> file;
    VideoEncoder video;
    std::unique_ptr<AudioEncoder> audio;
    int videoStream = 0;
    int audioStream = 1;

    std::unique_ptr<AreaGrabber> grabber; // capture thread
    FrameConverter converter; // conversion thread
    OverlayLayer overlay; // conversion thread
    std::shared_ptr<PulseConnection> pulse;
    std::vector<std::unique_ptr<AudioSource>> audioSources; // audio thread
    // The start and the pauses on the recorder's clock, for placing sound by its capture time.
    std::mutex timelineLock;
    RecordingTimeline timeline;
    int64_t stopTime = 0; // set by Stop before the audio thread ends: its sound is finished

    std::thread captureThread;
    std::thread convertThread;
    std::thread encoderThread;
    std::thread audioThread;

    // Wakes the capture thread early: on pause, resume and stop.
    std::mutex wakeLock;
    std::condition_variable wake;

    // Frames on their way through the pipeline, each a buffer and its slot: grabbed (grab
    // buffers, to the conversion) and queue (frame buffers, to the encoder).
    struct QueuedFrame
    {
        int buffer = 0;
        int64_t slot = 0;
    };
    std::mutex queueLock;
    std::condition_variable convertSignal;
    std::condition_variable queueSignal;
    std::condition_variable bufferFreed; // a frame buffer came back from the encoder
    std::deque<QueuedFrame> grabbed;
    std::deque<QueuedFrame> queue;
    bool converterStopping = false;
    bool discardFrames = false;
    bool encoderStopping = false;
    bool encoderFlush = false;

    mutable std::mutex overlayLock;
    std::shared_ptr<const std::vector<uint8_t>> overlayPixels;
    int32_t overlayWidth = 0;
    int32_t overlayHeight = 0;
    bool overlayChanged = false;

    std::mutex failureLock;
    std::string failure; // why the recording ended by itself

    std::vector<std::string> startWarnings;

    RecordingBorder border;
};

} // namespace pictarra::recorder
