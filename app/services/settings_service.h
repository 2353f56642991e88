#pragma once

#include "app/models/app_settings.h"

#include <QString>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace pictarra::app {

// A save that did not reach the disk. The file on disk still holds the previous settings.
class SettingsSaveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Keeps AppSettings in $XDG_CONFIG_HOME/Norvale/Pictarra/settings.json (~/.config when unset).
// The environment is read on every call, not when the service is made.
class SettingsService
{
public:
    SettingsService();

    // Creates the folder (and any missing parent) on every call.
    QString settingsFilePath();

    // Never fails: a missing, unreadable or wrongly typed file gives the defaults and is left
    // untouched. A settings file of the older program under $APPDATA/com.example/framewell is
    // copied in first when ours does not exist yet.
    AppSettings load();

    // Replaces the file as a whole: the new content goes to a temporary file beside it, is
    // flushed to disk and then renamed over the old one, so a crash or a full disk leaves the
    // previous file complete. Saves are serialised; the file ends holding the last one.
    // Throws SettingsSaveError.
    void save(const AppSettings &settings);

    // Runs after the new content is on disk in the temporary file and before it replaces the
    // old file; an exception thrown here abandons the save as a crash at that point would.
    void setBeforeReplaceHookForTesting(std::function<void()> hook);

private:
    std::mutex m_mutex;
    std::function<void()> m_beforeReplace;
};

SettingsService &settingsService();

} // namespace pictarra::app
