#pragma once
// What the frame hands a drawn timeline row: the frame's time values, the progress through the
// row and the per-run values the scenes draw from. The frame step owns all of it; a row's draw
// function only reads it.
#include "core/assets.hpp"
#include "core/types.hpp"
#include "text/scroller.hpp"

struct SceneFrame {
    const BeatState& beat;
    double progress;  // through the row's window: window_progress (core/timeline.hpp)
    double field_scroll;
    double flash_screen;
    const ScrollerTrack& scroll_lower;
    const ScrollerTrack& scroll_upper;
    const Assets& assets;
};
