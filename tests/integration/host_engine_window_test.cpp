/*
 * Launches a real EngineHostWindow whose root widget comes from a factory in the test. Launch
 * hands the factory an engine with its plugins registered, then takes the returned widget as its
 * content. The tests check that hand-over, the order in which root and engine go away, and the
 * path of a later start: SingleInstance signals the window, whose Activate calls the root over the
 * "pictarra/instance" channel.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/engine_host_window.h"
#include "host/single_instance.h"
#include "plugins/platform.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pictarra;
using host::EngineHostWindow;

namespace {

// Sleeps in the event loop between checks, so done must become true through an event. There is no
// time limit: a condition that is never met hangs the test.
void processEventsUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Stands in for the application's root: answers "pictarra/instance" like the application does.
class InstanceListeningRoot : public QWidget
{
public:
    // The handler keeps a reference to calls, so the vector must outlive this widget.
    InstanceListeningRoot(engine::Engine &engine, std::vector<std::string> &calls)
        : channel(engine.messenger(), "pictarra/instance")
    {
        channel.setMethodCallHandler(
            [&calls](const engine::MethodCall &call, engine::MethodChannel::Reply reply) {
                // The method name is recorded whatever it is, so an unexpected call shows up in
                // the test's comparison as well.
                calls.push_back(call.method);
                reply(engine::MethodResult::success());
            });
    }

private:
    engine::MethodChannel channel;
};

class HostEngineWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The real plugins talk to the session bus; without one, fail fast instead of having
        // D-Bus launch a daemon that outlives the test.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            // No socket exists at this path, so a connection attempt has nothing to wait for. An
            // address that is already set is left alone.
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pictarra-test-bus");
        }
    }
};

} // namespace

TEST_F(HostEngineWindow, PluginsAreRegisteredInOrderBeforeTheApplicationStarts)
{
    // The factory only records what it sees; the checks follow after Launch, which also shows that
    // the factory ran at all.
    std::vector<std::string> orderAtStart;
    bool everyPluginFound = false;
    QStringList argumentsSeen;
    QWidget *root = nullptr;
    EngineHostWindow window({ "--one", "two" }, [&](engine::Engine &e, const QStringList &args) {
        orderAtStart = e.registrationOrder();
        argumentsSeen = args;
        // Each plugin is looked up by name and by interface. "hotkey_manager" has to answer for
        // two interfaces, and a single failed lookup turns the whole result false.
        everyPluginFound = e.find<plugins::FileSelector>("file_selector") &&
            e.find<plugins::GlobalHotKey>("hotkey_manager") &&
            e.find<plugins::HotKeyProbe>("hotkey_manager") &&
            e.find<plugins::ScreenGrabber>("screen_capturer") &&
            e.find<plugins::Appearance>("screen_retriever") &&
            e.find<plugins::Clipboard>("clipboard") && e.find<plugins::Tray>("tray_manager") &&
            e.find<plugins::UrlLauncher>("url_launcher") &&
            e.find<plugins::WindowManager>("window_manager");
        auto widget = std::make_unique<QWidget>();
        // The plain pointer is taken before ownership passes to the window, so the test can later
        // tell that Content() is this very widget.
        root = widget.get();
        return widget;
    });
    ASSERT_TRUE(window.Launch("Pictarra", QPoint(10, 10), QSize(1280, 720)));

    // The whole list is compared, so an extra plugin or a changed order fails as well as a missing
    // one.
    EXPECT_EQ(orderAtStart,
              (std::vector<std::string> { "file_selector", "hotkey_manager", "screen_capturer",
                                          "screen_retriever", "clipboard", "tray_manager",
                                          "url_launcher", "window_manager" }));
    EXPECT_TRUE(everyPluginFound);
    EXPECT_EQ(argumentsSeen, (QStringList { "--one", "two" }));
    EXPECT_EQ(window.windowTitle(), "Pictarra");
    // Launch sizes the window and its content but leaves showing it to the caller.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Content(), root);
    EXPECT_EQ(root->parentWidget(), &window);
    EXPECT_EQ(root->geometry(), QRect(0, 0, 1280, 720));

    // Shown before resizing because Qt holds back the resize event of a hidden widget until it is
    // shown.
    window.show();
    window.resize(640, 400);
    EXPECT_EQ(root->geometry(), QRect(0, 0, 640, 400));
}

TEST_F(HostEngineWindow, NoRootWidgetMeansTheWindowCannotBeCreated)
{
    // A factory that returns null makes Launch report false.
    EngineHostWindow window(
        {}, [](engine::Engine &, const QStringList &) { return std::unique_ptr<QWidget>(); });
    EXPECT_FALSE(window.Launch("Pictarra", QPoint(10, 10), QSize(1280, 720)));
}

TEST_F(HostEngineWindow, TheApplicationGoesBeforeTheEngine)
{
    bool engineAliveAtRootDestruction = false;
    struct Root : QWidget
    {
        // Called from the destructor, while the QWidget part of the root still exists.
        std::function<void()> onDestroy;
        ~Root() override { onDestroy(); }
    };
    {
        // Declared before the window, so it is still valid when the window's destructor brings
        // down the root and onDestroy reads it. The enclosing block ends the window's life before
        // the flag is checked.
        EngineHostWindow *windowPtr = nullptr;
        EngineHostWindow window({}, [&](engine::Engine &, const QStringList &) {
            auto root = std::make_unique<Root>();
            // The flag becomes true only if the root is destroyed while GetEngine() still returns
            // a non-null pointer. A root that is never destroyed leaves it false, so that fails
            // too.
            root->onDestroy = [&] { engineAliveAtRootDestruction = windowPtr->GetEngine(); };
            return root;
        });
        windowPtr = &window;
        ASSERT_TRUE(window.Launch("Pictarra", QPoint(10, 10), QSize(1280, 720)));
    }
    EXPECT_TRUE(engineAliveAtRootDestruction);
}

TEST_F(HostEngineWindow, EachLaterStartReachesTheApplicationAsActivate)
{
    // Declared before the window, so it outlives the root widget that writes to it.
    std::vector<std::string> calls;
    EngineHostWindow window({}, [&](engine::Engine &e, const QStringList &) {
        return std::make_unique<InstanceListeningRoot>(e, calls);
    });
    // Before the instance channel exists an activation goes nowhere.
    window.Activate();
    ASSERT_TRUE(window.Launch("Pictarra", QPoint(10, 10), QSize(1280, 720)));

    QTemporaryDir dir;
    host::SingleInstance instance(host::SingleInstance::locationIn(dir.path()));
    // The lock comes first and listening second, as only the primary instance should own the
    // socket.
    ASSERT_EQ(instance.acquire(), host::SingleInstance::Role::Primary);
    ASSERT_TRUE(instance.listen());
    QObject::connect(&instance, &host::SingleInstance::activationRequested, &window,
                     &EngineHostWindow::Activate);

    // Both messages are sent before the event loop runs, so they wait at the socket and must still
    // arrive as two activations, not one.
    EXPECT_TRUE(host::SingleInstance::notifyRunning(instance.location()));
    EXPECT_TRUE(host::SingleInstance::notifyRunning(instance.location()));
    processEventsUntil([&] { return calls.size() >= 2; });
    // The wait above ends at the second call; this extra pass gives a surplus one the chance to
    // show up in the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, (std::vector<std::string> { "activate", "activate" }));
}
