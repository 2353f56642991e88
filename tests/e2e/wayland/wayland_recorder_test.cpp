// Recording is not there yet on Wayland: a start says so instead of recording black.
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/recorder/recorder_handler.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace pictarra;

// Sends a start call with no arguments through a method channel to a recorder handler on the same
// messenger, then checks the error reply's code and text and that the recorder is not recording.
TEST(WaylandRecorder, AStartFailsWithAPlainReason)
{
    engine::BinaryMessenger messenger;
    recorder::RecorderHandler handler { messenger, nullptr };
    engine::MethodChannel client { messenger, "pictarra/recorder" };
    auto call = client.invokeMethod("start", engine::EncodableValue(engine::EncodableMap {}));
    const engine::MethodResult result = QCoro::waitFor(std::move(call));
    EXPECT_EQ(result.kind, engine::MethodResult::Kind::Error);
    EXPECT_EQ(result.errorCode, "start_failed");
    // value_or turns a missing message into empty text, which fails this comparison.
    EXPECT_EQ(result.errorMessage.value_or(""),
              "Recording isn't available in a Wayland session yet. Log in to an X11 session to "
              "record the screen.");
    EXPECT_FALSE(handler.Recorder().IsRecording());
}
