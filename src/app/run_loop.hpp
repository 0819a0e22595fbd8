#pragma once
// The intro's frame loop around the frame step: the window system's events, Alt+Enter, the
// window's size, one frame, the swap, the music's clock, and the end of the run.
#include <cstddef>
#include <optional>
#include <string>

#include <SDL.h>

#include "app/frame_loop.hpp"
#include "app/frame_pacing.hpp"
#include "app/music_sync.hpp"
#include "app/startup.hpp"
#include "core/assets.hpp"

// Alt+Enter: between full screen and a window. The cursor is hidden in full screen only.
void toggle_full_screen(AppContext& app);

// True for the key press that toggles full screen (Enter or keypad Enter with Alt).
bool is_full_screen_toggle(const SDL_Event& event);

// What the loop keeps between its passes besides the run's own state: the picture's clock kept
// with the music, how many beats the watchdog's farewell holds, and the frames' pacing.
struct LoopRun {
    MusicSync sync;
    std::size_t taps = 0;
    FramePacer pacer = desktop_pacer;
};

// The farewell as the loop writes it when the viewer ends the run: the caption and the beats tapped.
std::string farewell_text(const LoopState& state);

// Waits until the pacer lets the next frame start (or a quit request comes), then notes the start.
void wait_for_frame_start(FramePacer& pacer);

// One pass of the frame loop: the events, one frame at the window's present size, the swap.
// Once the run has ended it shuts down and returns the exit status: 0, or 1 when the farewell
// could not be written whole or the window system failed (said on stderr).
std::optional<int> run_loop_once(AppContext& app, LoopState& state, Assets& assets, LoopRun& run);

// The frame loop: starts the watchdog, then passes, at most 60 a second, until the run ends;
// returns the exit status.
// run_loop_desktop.cpp on Linux and Windows; in the browser the page's display frames drive the
// passes instead, and this returns at once (platform_web.cpp).
int run_loop(AppContext& app, LoopState& state, Assets& assets);
