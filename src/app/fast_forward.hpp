#pragma once
// Running the intro on a fake clock, frame n shown at n * 1000 / fps milliseconds, and bringing a
// run to a later beat without showing the frames in between: used by a start at a later beat,
// zuno-capture and zuno-bench.
#include <cstdint>

#include "app/frame_loop.hpp"

// Frames per second of the run that a later start stands in for: a 60 Hz display.
inline constexpr int fast_forward_fps = 60;

// Milliseconds after ts_start at which frame n is shown.
double frame_millis(long frame, int fps);

// Earliest clock time, in ms, whose beat is at least `beat` (the beat clock inverted, bpm_sync included).
double millis_for_beat(double beat);

// Points the clock at `millis` exactly: returns the tick count to hand to run_frame and moves
// ts_start by the fraction of a millisecond that whole ticks cannot express.
std::uint32_t set_fake_clock(LoopState& state, double millis);

// First frame whose beat is at least `beat`.
long first_frame_at(double beat, int fps);

// The display frame (of a display refreshing `display_rate` times a second) on the screen at
// output frame `frame` of a video at `fps`: the latest one shown at or before its time.
long display_frame_at(long frame, int fps, int display_rate);

// Frame at which the sequence ends (its rounded beat reaches the end beat); frames before it are drawn.
long end_frame(int fps);

// Brings the run from frame `from` to frame `to` without drawing each frame: update_frame alone
// for every frame but the last before `to`, which is run whole so that the GL is left exactly as
// a full run leaves it. Returns false if the sequence ended first.
bool skip_frames(LoopState& state, const Assets& assets, long from, long to, int fps);

// Same as skip_frames but to an arbitrary clock time: every frame of the fps grid before `millis`.
bool skip_to_millis(LoopState& state, const Assets& assets, double millis, int fps);

// Brings a new run to where a run at fast_forward_fps is in its last frame before raw beat
// `beat`: counters, messages and lasting switches, that frame drawn whole. The clock is left
// wherever the stepping took it: the caller sets ts_start.
void step_to_beat(LoopState& state, const Assets& assets, double beat);
