/*
 * Carries one recording from set-up to finished file. Start runs SetUp, which plans the area,
 * opens buffers, audio, file, encoders and grabber, and starts the threads last. Stop joins the
 * capture and audio threads, lets FinishFile drain the encoders and close the file, and then has
 * Teardown return everything to idle. The threads share the atomic flags `recording` and `paused`,
 * with `wake` to rouse a waiting thread. `active` is separate: it stays set when a recording ends
 * by itself, until Stop or Cancel is called.
 */
#include "host/recorder/screen_recorder.h"

#include "host/recorder/area_grabber.h"
#include "host/recorder/audio_devices.h"
#include "host/recorder/audio_open_warning.h"
#include "host/recorder/audio_source.h"
#include "host/recorder/clock.h"
#include "host/recorder/failure_text.h"
#include "host/recorder/media_file.h"
#include "host/recorder/monitor_layout.h"
#include "host/recorder/pulse_connection.h"
#include "host/recorder/thread_priority.h"
#include "host/recorder/xcb_handles.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <system_error>

namespace pictarra::recorder {

// The log level is global to libavutil, so it applies to every other user of the library in this
// process too.
ScreenRecorder::ScreenRecorder()
{
    // The encoders report their settings on every start, and their refusals in words of their
    // own; what went wrong reaches the user as the recorder's text instead.
    av_log_set_level(AV_LOG_QUIET);
}

ScreenRecorder::~ScreenRecorder()
{
    // Finishes the file of a recording that is still active; its text is dropped here. The threads
    // must be joined before their members are destroyed, or std::thread would terminate the
    // process.
    Stop();
    Teardown();
}

std::string ScreenRecorder::Start(const RecordingRequest &request, StartInfo &info)
{
    // Tests `active`, not `recording`: a recording that ended by itself still has a file to
    // finish, so it blocks a new start until Stop or Cancel.
    if (active) {
        return texts::alreadyRecording;
    }
    {
        std::lock_guard lock(failureLock);
        failure.clear();
    }
    startWarnings.clear();
    // This local text hides the member of the same name: it holds what SetUp returns, while the
    // member holds what Abort stored.
    std::string failure = SetUp(request);
    if (!failure.empty()) {
        Teardown();
        return failure;
    }
    active = true;
    info.width = plan.width;
    info.height = plan.height;
    info.codecName = plan.codecName;
    return {};
}

// Each failing step just returns its text and leaves what was opened so far to the Teardown in
// Start. The threads come last, because they use everything opened before them.
std::string ScreenRecorder::SetUp(const RecordingRequest &request)
{
    // Where to record.
    {
        xcb_screen_t *screen = nullptr;
        const XcbConnectionPtr display = ConnectToDisplay(&screen);
        if (!display) {
            return NoDisplay(std::getenv("DISPLAY"));
        }
        if (screen->root_depth < 24) {
            return ShallowDisplay(screen->root_depth);
        }
        const auto layout = QueryMonitorLayout(display.get(), screen->root);
        const auto monitor =
            layout ? ChooseMonitor(layout->monitors, layout->pointer, request) : std::nullopt;
        if (!monitor) {
            return texts::noMonitor;
        }
        auto planned = PlanRecording(request, monitor->rect);
        if (auto *failure = std::get_if<std::string>(&planned)) {
            return *failure;
        }
        plan = std::get<RecordingPlan>(planned);
        cursor = request.cursor;
    }

    // Frame buffers, allocated once for the whole recording.
    for (int i = 0; i < plan.bufferCount; ++i) {
        frames[size_t(i)].reset(av_frame_alloc());
        if (!frames[size_t(i)]) {
            return StepFailed(steps::frameBuffers, AVERROR(ENOMEM));
        }
        AVFrame *frame = frames[size_t(i)].get();
        // av_frame_get_buffer takes the format and size from the frame, so they are set first. The
        // colour fields only label the pixels as limited-range BT.709; they convert nothing.
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = int(plan.width);
        frame->height = int(plan.height);
        frame->color_range = AVCOL_RANGE_MPEG;
        frame->colorspace = AVCOL_SPC_BT709;
        frame->color_primaries = AVCOL_PRI_BT709;
        frame->color_trc = AVCOL_TRC_BT709;
        if (const int result = av_frame_get_buffer(frame, 0); result < 0) {
            return StepFailed(steps::frameBuffers, result);
        }
        bufferBusy[size_t(i)] = 0;
    }
    if (const int result = converter.Open(int(plan.captureWidth), int(plan.captureHeight),
                                          int(plan.width), int(plan.height));
        result < 0) {
        return StepFailed(steps::scaling, result);
    }

    // Cannot fail the set-up: when no source opens, the list stays empty, and neither an audio
    // stream nor an audio thread is created.
    OpenAudioSources(request);

    file = std::make_unique<MediaFile>();
    if (const int result = file->Create(request.path, request.overwrite); result < 0) {
        if (result == AVERROR(EBUSY)) {
            return texts::pathInUse + request.path;
        }
        return FileStepFailed(steps::videoFile, result, request.path);
    }
    // A failed write ends the recording at once: nothing after it would reach the disk.
    file->OnWriteFailure([this, path = request.path](int code) { Abort(WriteFailed(code, path)); });
    VideoEncoderSettings settings;
    settings.hevc = plan.hevc;
    settings.width = plan.width;
    settings.height = plan.height;
    settings.fps = plan.fps;
    settings.bitrate = plan.bitrate;
    settings.rateControl = plan.rateControl;
    settings.quality = plan.quality;
    settings.gopSize = plan.gopSize;
    {
        // The encoder's worker threads are born here and keep the raised priority.
        ScopedThreadPriority boost;
        if (const int result = video.Open(settings); result < 0) {
            return NoEncoder(plan.codecName, plan.width, plan.height, result);
        }
    }
    // Video is added before audio, matching videoStream 0 and audioStream 1, and both before
    // Begin.
    if (const int result = file->AddStream(video.Context()); result < 0) {
        return StepFailed(steps::connectFrames, result);
    }
    if (!audioSources.empty()) {
        audio = std::make_unique<AudioEncoder>();
        if (const int result = audio->Open(true); result < 0) {
            return StepFailed(steps::aacEncoder, result);
        }
        if (const int result = file->AddStream(audio->Context()); result < 0) {
            return StepFailed(steps::connectAudio, result);
        }
    }
    if (const int result = file->Begin(); result < 0) {
        return StepFailed(steps::startEncoder, result);
    }

    grabber = std::make_unique<AreaGrabber>();
    if (const int result = grabber->Open(plan.CaptureRect(), cursor, grabBuffers); result != 0) {
        return StepFailed(steps::startCapture, result);
    }
    // Set before the threads start, since the capture thread uses the grabber from then on.
    grabber->OnDisplayLost([this] { Abort(DisplayLost(std::getenv("DISPLAY"))); });
    if (std::string failure = StartThreads(); !failure.empty()) {
        return failure;
    }
    // Shown only once everything else has worked, so a failed start shows no border. The visible
    // area can be one pixel wider or taller than the recorded one, which has even sides.
    border.Show(plan.visible, RecordingBorder::recording, RecordingBorder::thickness);
    return {};
}

void ScreenRecorder::OpenAudioSources(const RecordingRequest &request)
{
    // Audio sources that do not open are left out; the reason is only kept for the command line.
    if (!request.systemAudio && !request.microphone) {
        return;
    }
    pulse = PulseConnection::Connect();
    // The outer optional tells whether the devices were already looked up, so two failing sources
    // share one listing. The inner one stays empty without a PulseAudio connection.
    std::optional<std::optional<std::vector<AudioEndpointEntry>>> listing;
    const auto open = [&](bool loopback, const std::string &device) {
        if (pulse) {
            auto source = std::make_unique<AudioSource>(pulse);
            if (source->Open(loopback, device)) {
                audioSources.push_back(std::move(source));
                return;
            }
        }
        if (!listing) {
            listing.emplace();
            if (pulse) {
                *listing = ListAudioDevices();
            }
        }
        startWarnings.push_back(AudioOpenWarning(loopback, device, *listing));
    };
    if (request.systemAudio) {
        open(true, request.systemAudioDevice);
    }
    if (request.microphone) {
        open(false, request.microphoneDevice);
    }
}

std::string ScreenRecorder::StartThreads()
{
    videoFrames = 0;
    droppedFrames = 0;
    audioFrames = 0;
    fasterEncoderSlot = -1;
    lastVideoTime = -1;
    lastStatistics = {};
    try {
        // The pipeline is started before the clock is read, so the time this takes does not count
        // as recording time.
        StartVideoPipeline();
        startTime = Now100ns();
        {
            std::lock_guard lock(timelineLock);
            timeline.Start(startTime);
        }
        stopTime = 0;
        recording = true;
        captureThread = std::thread(&ScreenRecorder::CaptureLoop, this);
        if (!audioSources.empty()) {
            audioThread = std::thread(&ScreenRecorder::AudioLoop, this);
        }
    } catch (const std::system_error &error) {
        // std::thread throws when the system refuses a thread. The positive errno is negated to
        // match FFmpeg's error codes; threads that did start are joined by the Teardown in Start.
        recording = false;
        return StepFailed(steps::startCapture, -error.code().value());
    }
    return {};
}

void ScreenRecorder::Pause()
{
    if (recording && !paused) {
        // Written before `paused` is set, because RecordingTime reads pauseStart as soon as it
        // sees the flag.
        pauseStart = Now100ns();
        {
            std::lock_guard lock(timelineLock);
            timeline.Pause(pauseStart);
        }
        paused = true;
        border.Recolour(RecordingBorder::paused);
        wake.notify_all();
    }
}

void ScreenRecorder::Resume()
{
    if (recording && paused) {
        const int64_t now = Now100ns();
        {
            std::lock_guard lock(timelineLock);
            timeline.Resume(now);
        }
        // Added before `paused` is cleared, or RecordingTime would briefly count the pause.
        // Started at 0 s, paused at 3 s and resumed at 5 s, the total is 2 s, so at 6 s the
        // recording holds 4 s.
        pausedTotal += now - pauseStart;
        {
            // Changing the flag under the lock keeps a thread from testing it, missing the
            // notification and then going to sleep.
            std::lock_guard lock(wakeLock);
            paused = false;
        }
        border.Recolour(RecordingBorder::recording);
        wake.notify_all();
    }
}

std::string ScreenRecorder::Stop()
{
    if (!active) {
        return {};
    }
    if (paused) {
        Resume();
    }
    // Taken before `recording` is cleared, so a thread that sees the flag fall in a normal stop
    // also sees the time.
    stopTime = Now100ns();
    {
        std::lock_guard lock(wakeLock);
        recording = false;
    }
    wake.notify_all();
    // The frame being captured, and the audio being mixed, are finished first.
    if (captureThread.joinable()) {
        captureThread.join();
    }
    if (audioThread.joinable()) {
        audioThread.join();
    }
    std::string text = FinishFile();
    // Must come before Teardown, which sets the counters back to zero.
    lastStatistics = CurrentStatistics();
    Teardown();
    return text;
}

void ScreenRecorder::Cancel()
{
    // The file was not handed to FinishFile, so Teardown still finds it and removes it.
    if (active) {
        Teardown();
    }
}

// Runs on the recording's own threads too, so it only stores the reason and clears the flag: a
// thread that tried to join itself here would fail.
void ScreenRecorder::Abort(const std::string &reason)
{
    {
        std::lock_guard lock(failureLock);
        if (failure.empty()) {
            failure = reason;
        }
    }
    // The threads see it within a frame period; Stop wakes them at once.
    recording = false;
    wake.notify_all();
}

int64_t ScreenRecorder::RecordingTime() const
{
    if (!recording) {
        return 0;
    }
    // During a pause the time stands still at the moment the pause began.
    const int64_t now = paused ? pauseStart : Now100ns();
    return std::max<int64_t>(0, now - startTime - pausedTotal);
}

std::string ScreenRecorder::FinishFile()
{
    const bool hasVideo = videoFrames > 0;
    EndVideoPipeline(hasVideo);
    std::string reason;
    {
        // Read after the pipeline has ended, so a failure while the last frames were written is
        // included.
        std::lock_guard lock(failureLock);
        reason = failure;
    }
    if (!hasVideo) {
        // A file without a single frame is no recording: nothing is left behind.
        file->Remove();
        file.reset();
        return reason.empty() ? std::string(texts::noVideoFrames) : reason;
    }
    // WriteAudioPacket, called from the flush below, expects this lock to be held.
    std::lock_guard lock(writerLock);
    if (audio && !file->WriteError()) {
        audio->Flush([this](AVPacket *packet) { WriteAudioPacket(packet); });
    }
    // Copied because the messages below need the path after the file object is gone.
    const std::string path = file->Path();
    const int result = file->WriteError() ? file->WriteError() : file->Finish();
    // Asked again after Finish, which can itself run into a write error. With an earlier error
    // Finish is skipped altogether.
    if (const int writeError = file->WriteError()) {
        // What reached the disk whole still plays: the path gets that much.
        file->Salvage();
        file.reset();
        return WriteFailed(writeError, path);
    }
    file.reset();
    if (result < 0) {
        return FileStepFailed(steps::finishVideo, result, path);
    }
    // Empty for a normal stop. After a lost display, for example, the file is finished but the
    // reason is still reported.
    return reason;
}

// Serves a failed start, Cancel, Stop and the destructor, so each step has to cope with parts that
// were not opened or are already released. The threads are ended before the grabber, encoders and
// buffers they use are freed.
void ScreenRecorder::Teardown()
{
    active = false;
    {
        std::lock_guard lock(wakeLock);
        recording = false;
    }
    wake.notify_all();
    border.Hide();
    if (captureThread.joinable()) {
        captureThread.join();
    }
    if (audioThread.joinable()) {
        audioThread.join();
    }
    // After FinishFile this is the second call, with both threads already ended.
    EndVideoPipeline(false);
    audioSources.clear();
    pulse.reset();
    grabber.reset();
    // FinishFile resets the pointer on each of its paths, so a file found here belongs to a failed
    // start or a cancelled recording.
    if (file) {
        // Set-up failed after the file was created: it holds no video.
        file->Remove();
        file.reset();
    }
    video = VideoEncoder();
    audio.reset();
    for (auto &frame : frames) {
        frame.reset();
    }
    converter = FrameConverter();
    overlay = OverlayLayer();
    queue.clear();
    videoFrames = 0;
    droppedFrames = 0;
    audioFrames = 0;
    fasterEncoderSlot = -1;
    lastVideoTime = -1;
    paused = false;
    pausedTotal = 0;
}

void ScreenRecorder::SetOverlay(std::vector<uint8_t> pixels, int32_t width, int32_t height)
{
    // Built outside the lock, which then covers only the swap. A reader holding the previous
    // shared pointer keeps the old pixels alive until it lets go.
    auto image = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
    std::lock_guard lock(overlayLock);
    overlayPixels = std::move(image);
    overlayWidth = width;
    overlayHeight = height;
    overlayChanged = true;
}

std::pair<int32_t, int32_t> ScreenRecorder::OverlaySize() const
{
    std::lock_guard lock(overlayLock);
    // Removing the overlay stores an empty vector, not a null pointer, so both mean no overlay.
    if (!overlayPixels || overlayPixels->empty()) {
        return { 0, 0 };
    }
    return { overlayWidth, overlayHeight };
}

ScreenRecorder::Statistics ScreenRecorder::LastStatistics() const
{
    if (!recording) {
        return lastStatistics;
    }
    return CurrentStatistics();
}

ScreenRecorder::Statistics ScreenRecorder::CurrentStatistics() const
{
    // Read once, so the test and the division see the same value. Slot 90 at 30 fps gives 3.0
    // seconds; -1 means no faster setting took over.
    const int64_t slot = fasterEncoderSlot;
    return { videoFrames, droppedFrames, audioFrames,
             slot >= 0 && plan.fps > 0 ? double(slot) / double(plan.fps) : -1.0 };
}

} // namespace pictarra::recorder
