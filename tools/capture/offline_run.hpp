#pragma once
// Running the intro offline on a fake clock: frame n is shown at n * 1000 / fps milliseconds.
// Shared by zuno-capture and zuno-bench.
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame_loop.hpp"
#include "app/startup.hpp"
#include "core/types.hpp"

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

// Brings the per-run state (floor, scrollers, flash, and the lasting GL switches they make) from
// frame `from` to frame `to` without drawing each frame: the scene functions that change state are
// called for real only in the frames where they change it, and the frame before `to` is run whole
// so that the GL is left exactly as a full run leaves it. Returns false if the sequence ended first.
bool skip_frames(LoopState& state, const TapePass& pass, long from, long to, int fps);

// Same as skip_frames but to an arbitrary clock time: every frame of the fps grid before `millis`.
bool skip_to_millis(LoopState& state, const TapePass& pass, double millis, int fps);

// Reads the back buffer (1920 x 1080 RGBA, rows bottom-up) into `pixels`.
void read_frame(std::vector<std::uint8_t>& pixels);

// Averages shrink x shrink blocks (box filter); rows stay bottom-up.
RgbaImage shrink_image(const std::vector<std::uint8_t>& pixels, int width, int height, int shrink);

// Writes a bottom-up RGBA image as PNG; empty string or the reason it failed. A file that could
// not be written whole (full disk, closed pipe) is a failure.
std::string write_png(const RgbaImage& image, const std::string& path);

// Start-up for a tool: the intro's own start-up with sound muted unless `with_sound`.
// On failure, or when a quit request came during it, it prints one line on stderr, shuts down
// and returns false.
bool start_offline(AppContext& app, LoopState& state, TapePass& pass, bool with_sound = false);
