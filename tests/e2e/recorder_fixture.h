#pragma once

// What the recorder's end-to-end tests share: the native handler on a channel of its own in this
// process (the real recorder on the real desktop and sound server), pictures to record, and
// the recordings read back.

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/recorder/recorder_handler.h"
#include "recorder_media_probe.h"
#include "tests/e2e/support/process.h"

#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <string>

namespace pictarra::e2e {

// Keeps the Qt event loop running (the channel needs it) for a while.
void runEventsFor(std::chrono::milliseconds duration);

// An override-redirect window of one colour above everything else, from another X connection.
class SolidWindow
{
public:
    SolidWindow(QRect area, uint32_t rgb);
    ~SolidWindow();
    SolidWindow(const SolidWindow &) = delete;
    SolidWindow &operator=(const SolidWindow &) = delete;

private:
    xcb_connection_t *connection;
};

// The moving test picture (helper recorder_moving_scene), shown until the object goes.
std::unique_ptr<ChildProcess> startMovingScene(QRect area, int fps = 60);

class RecorderTest : public ::testing::Test
{
protected:
    void SetUp() override;

    engine::MethodResult invoke(const std::string &method, engine::EncodableValue arguments = {});
    // "start" arguments for an area in screen pixels (the handler has no window, so logical
    // pixels are screen pixels) and a file in the test's folder; `extra` entries win.
    engine::EncodableMap startArguments(QRect area, const std::string &file,
                                        const engine::EncodableMap &extra = {}) const;
    std::string path(const std::string &file) const;
    // Records for `duration` and stops; the stop must succeed.
    void record(QRect area, const std::string &file, std::chrono::milliseconds duration,
                const engine::EncodableMap &extra = {});

    QTemporaryDir folder;
    engine::BinaryMessenger messenger;
    std::unique_ptr<recorder::RecorderHandler> handler;
    std::unique_ptr<engine::MethodChannel> client;
};

} // namespace pictarra::e2e
