#pragma once
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/beat_clock.hpp"
#include "core/types.hpp"
#include "post/tape_pass.hpp"
#include "text/scroller.hpp"

inline constexpr const char* zuno_end_caption = "ZUNO-VESK-12 @ VOR2019 - Thanks for watching!";

// Everything one run keeps from frame to frame.
struct LoopState {
    double ts_start = 0.0;  // zero of the beat clock, in ticks; S moves it
    double field_scroll = -20.0;
    double flash_screen = 1.0;
    ScrollerTrack scroll_lower = make_lower_track();
    ScrollerTrack scroll_upper = make_upper_track();
    std::vector<double> mus_beat_sync;  // beats tapped with Space
    // The previous frame's time values; before the first frame, the clock's value at its zero.
    BeatState beat = compute_beat_state(0.0);
};

enum class FrameOutcome {
    running,       // the frame was drawn; swap it
    user_end,      // Escape or window close: print the farewell, shut down
    sequence_end,  // the last beat was reached: shut down silently
};

// Steps 1-9 of one frame at tick count `ticks` with the events that arrived since the last frame.
FrameOutcome run_frame(LoopState& state, const TapePass& pass, std::uint32_t ticks,
                       std::span<const SDL_Event> events);

// Steps 7-8: clears, then every scene in its fixed order, each deciding from its own window.
void draw_scenes(LoopState& state, const BeatState& beat);

// The event part of a frame alone. Returns true when the event ends the run.
bool handle_event(LoopState& state, const SDL_Event& event);

// The two lines written when the user ends the run. False when they could not be written whole.
bool write_farewell(std::ostream& out, const LoopState& state);
