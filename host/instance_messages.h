#pragma once

// What a later start says to the running instance over its socket, one line each. Shared by the
// program and its launcher, which must never disagree on them.
namespace pictarra::host::instance {

inline constexpr const char *socketName = "Norvale.Pictarra";
inline constexpr const char *activateMessage = "Norvale.Pictarra.Activate";
inline constexpr const char *captureMessage = "Norvale.Pictarra.Capture";

} // namespace pictarra::host::instance
