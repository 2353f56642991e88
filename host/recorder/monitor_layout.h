#pragma once

#include "host/recorder/recording_plan.h"
#include "host/recorder/screen_rect.h"

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace pictarra::recorder {

struct MonitorLayout
{
    std::vector<Monitor> monitors;
    ScreenPoint pointer;
};

// The monitors from RandR 1.5 (the whole root window when the server has none to report) and
// the pointer position; none when the server does not answer.
std::optional<MonitorLayout> QueryMonitorLayout(xcb_connection_t *connection, xcb_window_t root);

} // namespace pictarra::recorder
