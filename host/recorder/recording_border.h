#pragma once

#include "host/recorder/screen_rect.h"
#include "host/recorder/xcb_handles.h"

#include <array>
#include <cstdint>

namespace pictarra::recorder {

// An outline of the recorded area: four thin strips that stay above other windows and never
// take mouse input. X11 cannot keep a window out of a screen grab, so the strips lie just
// outside the area (the top and bottom ones reaching over the corners) and never reach the
// video. The strips carry WM_CLASS "PictarraRecordingBorder".
class RecordingBorder
{
public:
    struct Colour
    {
        uint8_t red;
        uint8_t green;
        uint8_t blue;
    };
    static constexpr Colour recording { 229, 72, 77 };
    static constexpr Colour paused { 255, 180, 84 };
    static constexpr int thickness = 4;

    RecordingBorder() = default;
    ~RecordingBorder();
    RecordingBorder(const RecordingBorder &) = delete;
    RecordingBorder &operator=(const RecordingBorder &) = delete;

    // Outlines rect (screen pixels). No strips for an area not wider and taller than two
    // strips; the colour is kept for Recolour all the same.
    void Show(const ScreenRect &rect, Colour colour, int stripThickness);
    // Repaints the strips; nothing when the border is hidden.
    void Recolour(Colour colour);
    void Hide();

private:
    uint32_t Pixel(Colour colour) const;
    void Sync();

    XcbConnectionPtr connection;
    xcb_screen_t *screen = nullptr;
    std::array<xcb_window_t, 4> strips {}; // top, bottom, left, right; 0 for none
    bool hasColour = false;
};

} // namespace pictarra::recorder
