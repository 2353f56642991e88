#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace pictarra::recorder {

// Places captured frames on the video's constant-rate grid: slot n is shown at n / fps seconds.
// A frame takes the slot whose period holds its capture time when it was read early in that
// period, so a picture is never shown much before the moment it was read; a slot holds one frame
// at most, and slots that no frame reached stay empty (the previous picture stays on screen), so
// players see a constant nominal rate and the time stamps only ever grow.
class FrameSlots
{
public:
    explicit FrameSlots(int32_t fps = 30)
        : fps(fps)
    { }

    // The slot whose period holds `time` (100 ns on the recording's timeline, not negative).
    int64_t At(int64_t time) const { return time * fps / 10'000'000; }

    // The slot's own time, rounded up to the clock's unit: the capture thread wakes then, and a
    // frame grabbed up to a whole period later still lands in it.
    int64_t Opens(int64_t slot) const
    {
        if (slot <= 0) {
            return 0;
        }
        return (slot * 10'000'000 + fps - 1) / fps;
    }

    // How long after its slot's own time a picture may be read and still fill the slot: a
    // quarter period, and at least 8 ms (at high rates a whole period is only that much).
    int64_t Lateness() const { return std::max<int64_t>(10'000'000 / (4 * fps), 80'000); }

    // The slot for a frame captured at `time`, or none when the time is negative, its slot is
    // not after the last one taken, or the time lies later into the slot than Lateness(): such a
    // picture (read after a slow grab) would be shown early by most of a period, out of step with
    // the sound, so the next slot is the one to fill.
    std::optional<int64_t> SlotFor(int64_t time) const
    {
        if (time < 0) {
            return std::nullopt;
        }
        const int64_t slot = At(time);
        if (slot <= last || time - Opens(slot) > Lateness()) {
            return std::nullopt;
        }
        return slot;
    }

    // Takes the slot for a frame on its way to the encoder; returns how many slots before it
    // stayed empty, i.e. how many frames were missed since the last one.
    int64_t Take(int64_t slot)
    {
        const int64_t missed = slot - last - 1;
        last = slot;
        return missed;
    }

    int64_t Last() const { return last; }

private:
    int64_t fps;
    int64_t last = -1;
};

} // namespace pictarra::recorder
