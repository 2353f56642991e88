// The program's recorder is a module loaded on the first recording call: calls sent before and
// while it loads are all answered, in order, and a missing module answers with its reason.

#include "engine/method_channel.h"
#include "host/recorder_loader.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pictarra;

namespace {

QString programFolder()
{
    return QFileInfo(QString::fromLocal8Bit(qgetenv("PICTARRA_BIN"))).absolutePath();
}

// Starts `count` calls at once (none awaited before the next is sent) and waits for all.
std::vector<engine::MethodResult> callAtOnce(engine::MethodChannel &client, const char *method,
                                             int count)
{
    std::vector<QCoro::Task<engine::MethodResult>> pending;
    for (int i = 0; i < count; ++i)
        pending.push_back(client.invokeMethod(method));
    std::vector<engine::MethodResult> results;
    for (auto &task : pending)
        results.push_back(QCoro::waitFor(std::move(task)));
    return results;
}

} // namespace

TEST(RecorderLoader, CallsSentWhileTheModuleLoadsAreAllAnswered)
{
    engine::BinaryMessenger messenger;
    host::RecorderLoader loader(messenger, nullptr, { programFolder() });
    engine::MethodChannel client(messenger, "pictarra/recorder");
    EXPECT_FALSE(loader.IsLoaded());

    const auto results = callAtOnce(client, "listAudioDevices", 3);
    EXPECT_TRUE(loader.IsLoaded());
    for (const auto &result : results) {
        ASSERT_TRUE(result.isSuccess()) << result.errorMessage.value_or("");
        EXPECT_EQ(result.value, results.front().value);
        EXPECT_FALSE(result.value.get<engine::EncodableList>().empty());
    }
}

TEST(RecorderLoader, WithoutTheModuleEveryCallNamesWhy)
{
    QTemporaryDir empty;
    engine::BinaryMessenger messenger;
    host::RecorderLoader loader(messenger, nullptr, { empty.path() });
    engine::MethodChannel client(messenger, "pictarra/recorder");

    for (const auto &result : callAtOnce(client, "listAudioDevices", 2)) {
        ASSERT_FALSE(result.isSuccess());
        const std::string message = result.errorMessage.value_or("");
        EXPECT_EQ(message.rfind("Couldn't load the recorder: pictarra-recorder.so is in none of ", 0),
                  0u) << message;
        EXPECT_NE(message.find(empty.path().toStdString()), std::string::npos) << message;
    }
    EXPECT_FALSE(loader.IsLoaded());
}
