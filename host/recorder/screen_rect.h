#pragma once

#include <algorithm>
#include <cstdint>

namespace pictarra::recorder {

// A rectangle in screen pixels of the X root window: left and top inclusive, right and bottom
// exclusive.
struct ScreenRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int64_t Width() const { return int64_t(right) - left; }
    int64_t Height() const { return int64_t(bottom) - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const
    {
        return x >= left && x < right && y >= top && y < bottom;
    }

    friend bool operator==(const ScreenRect &, const ScreenRect &) = default;
};

// The common part of two rectangles; all zero when they do not overlap.
inline ScreenRect Intersect(const ScreenRect &a, const ScreenRect &b)
{
    const ScreenRect r { std::max(a.left, b.left), std::max(a.top, b.top),
                         std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
    return r.IsEmpty() ? ScreenRect {} : r;
}

struct ScreenPoint
{
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const ScreenPoint &, const ScreenPoint &) = default;
};

} // namespace pictarra::recorder
