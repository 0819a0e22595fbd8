#pragma once
// Bringing a run's per-frame state to a later beat without showing the frames in between.
#include "app/frame_loop.hpp"

// Frames per second of the run that a later start stands in for.
inline constexpr int fast_forward_fps = 60;

// Steps the counters (floor, scrollers, flash) and the GL switches they make from the clock's zero
// to where a run at fast_forward_fps has them at raw beat `beat`. The clock is left wherever the
// stepping took it: the caller sets ts_start.
void step_to_beat(LoopState& state, const Assets& assets, double beat);
