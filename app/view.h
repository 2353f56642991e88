#pragma once

namespace pictarra::app {

// What the single window shows.
enum class View { home, settings, preferences, capture, overlay, recording, about, help, profile };

const char *viewName(View view);

} // namespace pictarra::app
