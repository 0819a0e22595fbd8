#pragma once
// Everything one run keeps from frame to frame. The frame step (app/frame_loop.hpp) owns and
// changes it; the scenes read it through their SceneFrame. A scene with values of its own that
// outlast a frame adds them here and changes them in update_frame.
#include <vector>

#include "core/beat_clock.hpp"
#include "core/types.hpp"
#include "scenes/lasting_switches.hpp"
#include "text/scroller.hpp"

struct LoopState {
    double ts_start = 0.0;  // zero of the beat clock, in ticks; S moves it
    double field_scroll = -20.0;
    double flash_screen = 1.0;
    ScrollerTrack scroll_lower = make_lower_track();
    ScrollerTrack scroll_upper = make_upper_track();
    std::vector<double> mus_beat_sync;  // beats tapped with Space
    // This frame's time values; before the first frame, the clock's value at its zero. Space
    // records the value of the frame before the key was read.
    BeatState beat = compute_beat_state(0.0);
    LastingSwitches switches_at_start;  // what the rows of the frames before this one switched on
    LastingSwitches switches_at_end;    // the same with this frame's own rows
    bool operator==(const LoopState&) const = default;
};
