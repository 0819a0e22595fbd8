#pragma once
// One frame is update_frame (the clock, keys, counters and the switches that outlast a frame; no
// GL) and then draw_frame (GL only, from a state it does not change). run_frame does both.
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/assets.hpp"
#include "core/types.hpp"
#include "scenes/loop_state.hpp"
#include "scenes/timeline.hpp"

inline constexpr const char* zuno_end_caption = "ZUNO-VESK-12 @ VOR2019 - Thanks for watching!";

enum class FrameOutcome {
    running,       // the frame is to be drawn and shown
    user_end,      // Escape or window close: print the farewell, shut down
    sequence_end,  // the last beat was reached: shut down silently
};

// The frame's changes at tick count `ticks` with the events that arrived since the last frame:
// keys, the floor, the clock, the end test, the scroller offsets and message changes, the pulse,
// the flash's alpha and the lasting switches. No GL.
FrameOutcome update_frame(LoopState& state, const Assets& assets, std::uint32_t ticks,
                          std::span<const SDL_Event> events);

// Applies the lasting switches, draws the scenes and runs the tape pass, which shows the picture
// in a window of drawable size `window`. Changes no state.
void draw_frame(const LoopState& state, const Assets& assets, PixelSize window = picture_size);

// draw_frame's first half: the picture as the scenes leave it for the tape pass.
void draw_scene_picture(const LoopState& state, const Assets& assets, PixelSize window = picture_size);

// update_frame, then draw_frame while the run goes on.
FrameOutcome run_frame(LoopState& state, const Assets& assets, std::uint32_t ticks,
                       std::span<const SDL_Event> events, PixelSize window = picture_size);

// The lasting switches as GL state. With `others_off`, each is on or off as the flags say (the
// start of a frame); without, those the flags name are switched on and the rest left as they are
// (a row's own first frame). The only place that sets them: one line for each.
void apply_lasting_switches(const LastingSwitches& switches, bool others_off = true);

// Draws one timeline row if it is a scene and its window holds at state.beat: first switches on
// what the row switches on, then calls its draw function with the row's progress. Returns
// whether it drew.
bool draw_row(const TimelineRow& row, const LoopState& state, const Assets& assets);

// Clears, then draws every drawn row of the timeline in its order (draw_row). While a row that
// covers part of the picture draws (TimelineRow::covers), the rows before it are drawn only around
// that part, once for each box around it, each time from the frame's starting switches.
void draw_scenes(const LoopState& state, const Assets& assets);

// The event part of a frame alone. Returns true when the event ends the run.
bool handle_event(LoopState& state, const SDL_Event& event);

// The two lines written when the user ends the run. False when they could not be written whole.
bool write_farewell(std::ostream& out, const LoopState& state);
