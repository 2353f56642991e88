/*
 * Checks that the engine keeps one registrar per plugin name, and that objects published on a
 * registrar can be looked up by type, there or through the engine by plugin name.
 */
#include "engine/engine.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace pictarra::engine;

namespace {

struct Speaker
{
    std::string word;
};

struct Counter
{
    int count = 0;
};

} // namespace

TEST(EngineRegistrar, RegistrarsAreCreatedOnceInOrderOfFirstAsk)
{
    QObject window;
    Engine engine(&window);
    // "b" is asked for first so that an alphabetical order would fail the check below.
    PluginRegistrar &b = engine.registrarForPlugin("b");
    PluginRegistrar &a = engine.registrarForPlugin("a");
    EXPECT_EQ(&engine.registrarForPlugin("b"), &b);
    EXPECT_EQ(engine.registrationOrder(), (std::vector<std::string> { "b", "a" }));
    EXPECT_EQ(a.name(), "a");
    EXPECT_EQ(a.view(), &window);
    EXPECT_EQ(&a.messenger(), &engine.messenger());
}

TEST(EngineRegistrar, PublishedInstancesAreFoundByType)
{
    Engine engine;
    PluginRegistrar &registrar = engine.registrarForPlugin("speaker");
    auto speaker = std::make_shared<Speaker>(Speaker { "hello" });
    registrar.publish(speaker);
    // A second type is stored beside the first, while publishing the same type again, further
    // down, replaces the earlier instance.
    registrar.publish(std::make_shared<Counter>());

    EXPECT_EQ(registrar.instance<Speaker>(), speaker.get());
    EXPECT_EQ(engine.find<Speaker>("speaker"), speaker.get());
    EXPECT_NE(engine.find<Counter>("speaker"), nullptr);
    EXPECT_EQ(engine.find<Speaker>("nobody"), nullptr);
    EXPECT_EQ(engine.registrarForPlugin("other").instance<Speaker>(), nullptr);
    EXPECT_EQ(registrar.view(), nullptr);

    auto replacement = std::make_shared<Speaker>(Speaker { "bye" });
    registrar.publish(replacement);
    EXPECT_EQ(engine.find<Speaker>("speaker")->word, "bye");
    // The registrar keeps what it publishes alive.
    std::weak_ptr<Speaker> watched = replacement;
    // Drops the test's own reference, so only the registrar's can still keep the object alive.
    replacement.reset();
    EXPECT_FALSE(watched.expired());
}
