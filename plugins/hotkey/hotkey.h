#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pictarra::plugins {

// A physical key, identified by its USB HID usage code (page 7 in the upper 16 bits).
struct PhysicalKey
{
    std::uint32_t usage = 0;
    friend bool operator==(PhysicalKey, PhysicalKey) = default;
};

// Modifier kinds, as stored in the settings file by name.
enum class HotKeyModifier { alt, capsLock, control, fn, meta, shift };

enum class HotKeyScope { system };

// A shortcut handed to the global-hotkey plugin.
struct HotKey
{
    QString identifier;
    PhysicalKey key;
    std::vector<HotKeyModifier> modifiers;
    HotKeyScope scope = HotKeyScope::system;
};

// What the desktop made of a shortcut, where the desktop rather than the program takes the key
// (and the user may change it in the desktop's own settings).
struct DesktopTrigger
{
    // The user or the desktop turned the shortcut down.
    bool refused = false;
    // The desktop's own words for the trigger ("Ctrl+Shift+S"); may be empty.
    QString description;
};

// System-wide shortcuts; the handler runs on the UI thread each time the combination is pressed.
class GlobalHotKey
{
public:
    virtual ~GlobalHotKey() = default;
    // Whether this session lets the program take system-wide shortcuts at all (on X11: whether
    // it has an X connection). Without it nothing can be registered and probing tells nothing.
    virtual bool isAvailable() = 0;
    virtual void unregisterAll() = 0;
    // Throws std::runtime_error when the platform refuses the registration.
    virtual void registerHotKey(const HotKey &hotKey,
                                std::function<void(const HotKey &)> keyDownHandler) = 0;

    // None where the program takes the key itself, and while the desktop has not answered yet.
    virtual std::optional<DesktopTrigger> desktopTrigger(const QString &identifier)
    {
        Q_UNUSED(identifier);
        return std::nullopt;
    }
    // Called on the UI thread whenever desktopTrigger may give something new.
    virtual void setDesktopTriggerHandler(std::function<void()> handler) { Q_UNUSED(handler); }
};

// Asks the display server directly whether this process could take a combination right now.
class HotKeyProbe
{
public:
    virtual ~HotKeyProbe() = default;
    virtual bool isFree(const HotKey &hotKey) = 0;
};

} // namespace pictarra::plugins
