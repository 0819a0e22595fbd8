#pragma once
// Shared test support: the real start-up run once per test process, a fake clock, and pixels.
#include <cstdint>
#include <string>

#include "app/frame_loop.hpp"
#include "app/startup.hpp"
#include "core/types.hpp"
#include "post/frame_image.hpp"

struct Harness {
    AppContext app;
    LoopState state;
    Assets assets;
    std::string error;  // start-up's failure line, empty when it came up
};

// The intro's own start-up (window, GL context, mixer, fonts, logo, program, base transform),
// run once per process with the dummy audio driver. Check harness.error before use.
Harness& started_intro();

// The fonts start-up opened: the scrollers' and the tape screen's.
inline TTF_Font* scroller_font() { return started_intro().assets.font; }
inline TTF_Font* tape_font() { return started_intro().assets.font_vcr; }

// Time values for an exact raw beat, as the frame loop would compute them (the rules' values included).
BeatState beat_at(double current_beat);

// A loop state as a run starts, at the exact raw beat `current_beat` (beat_at).
LoopState state_at(double current_beat);

// Draws the cue's first timeline row as draw_scenes does: only while its window holds at
// state.beat, with the row's switches and its progress. Returns whether it drew.
bool draw_cue(Cue cue, const LoopState& state);

// Sets the clock so that `ticks` gives `current_beat` (to within rounding of the millisecond).
void set_clock(LoopState& state, std::uint32_t ticks, double current_beat);

struct Rgba {
    std::uint8_t r, g, b, a;
};
// Pixel at (x, y) counted from the bottom-left corner.
Rgba pixel_at(const RgbaImage& image, int x, int y);
