#pragma once
// Running the intro offline on a fake clock: frame n is shown at n * 1000 / fps milliseconds.
// Shared by zuno-capture and zuno-bench.
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame_loop.hpp"
#include "app/startup.hpp"
#include "core/types.hpp"
#include "post/frame_image.hpp"
#include "post/tape_pass.hpp"

// Milliseconds after ts_start at which frame n is shown.
double frame_millis(long frame, int fps);

// Earliest clock time, in ms, whose beat is at least `beat` (the beat clock inverted, bpm_sync included).
double millis_for_beat(double beat);

// Points the clock at `millis` exactly: returns the tick count to hand to run_frame and moves
// ts_start by the fraction of a millisecond that whole ticks cannot express.
std::uint32_t set_fake_clock(LoopState& state, double millis);

// First frame whose beat is at least `beat`.
long first_frame_at(double beat, int fps);

// Frame at which the sequence ends (its rounded beat reaches the end beat); frames before it are drawn.
long end_frame(int fps);

// Brings the run from frame `from` to frame `to` without drawing each frame: update_frame alone
// for every frame but the last before `to`, which is run whole so that the GL is left exactly as
// a full run leaves it. Returns false if the sequence ended first.
bool skip_frames(LoopState& state, const Assets& assets, long from, long to, int fps);

// Same as skip_frames but to an arbitrary clock time: every frame of the fps grid before `millis`.
bool skip_to_millis(LoopState& state, const Assets& assets, double millis, int fps);

// Averages shrink x shrink blocks (box filter); rows stay bottom-up.
RgbaImage shrink_image(const RgbaImage& image, int shrink);

// Start-up for a tool: the intro's own start-up with sound muted unless `with_sound`.
// On failure, or when a quit request came during it, it prints one line on stderr, shuts down
// and returns false.
bool start_offline(AppContext& app, LoopState& state, Assets& assets, bool with_sound = false);
