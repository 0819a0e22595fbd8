#pragma once
// What the frame hands a drawn timeline row: the run's state, the progress through the row and
// what start-up loaded. The frame step owns all of it; a row's draw function only reads it.
#include "core/assets.hpp"
#include "scenes/loop_state.hpp"

struct SceneFrame {
    const LoopState& run;
    double progress;  // through the row's window: window_progress (core/beat_window.hpp)
    const Assets& assets;
};
