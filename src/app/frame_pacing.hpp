#pragma once
// The live show's steps at 60 a second. Every per-frame motion of the show (the floor's 0.05
// units, the scrollers' 5 pixels, the flash's 0.1 of alpha) is one step of a 60 Hz display, so a
// faster display, or one that does not wait for its refresh at all, would run them too fast.
// The loop therefore starts a frame no sooner than 1/60 s after the one before; a machine that
// draws fewer than 60 a second still takes one step a frame. Arithmetic on milliseconds of
// pacing_clock_ms: the desktop loop waits by it, the browser's loop lets a display frame pass by it.
#include <limits>

inline constexpr int paced_rate = 60;
inline constexpr double paced_frame_ms = 1000.0 / paced_rate;

struct FramePacer {
    // How early a frame may start before its place on the 1/60 s grid. The desktop sleeps to
    // its place and starts within a fraction of a millisecond of it; the browser's display
    // frames fall where the display puts them, so one that comes a little early still steps.
    double early_ms = 0.0;
    // How far the grid may stay behind a frame that started late, so that a late start does not
    // shorten the next frame: a grid that keeps its places on average, yet never runs ahead of
    // the frames it paces. paced_frame_ms lets the grid keep every place it can (the browser).
    double slack_ms = 0.0;
    double next_ms = -std::numeric_limits<double>::infinity();  // the next frame's place
};

// The desktop's pacer: sleeps to the grid, keeps no frame shorter than 1/60 s less half a ms.
inline constexpr FramePacer desktop_pacer{0.0, 0.5};
// The browser's: a display frame up to 1 ms early still steps, and the grid keeps its places.
inline constexpr FramePacer browser_pacer{1.0, paced_frame_ms};

// Milliseconds of a steady clock finer than the tick count (SDL's performance counter).
double pacing_clock_ms();

// How long to wait at `now_ms` before the next frame may start: 0 when it may start now.
double pacing_wait_ms(const FramePacer& pacer, double now_ms);

// Records a frame that started at `now_ms` and places the next one: 1/60 s on along the grid,
// but never more than 1/60 s after this start, and never less than 1/60 s less the slack.
void note_frame_start(FramePacer& pacer, double now_ms);

// The swap interval that paces a display refreshing `refresh_hz` times a second to 60 frames:
// 2 at 120 Hz, 3 at 180, 4 at 240; 1 at 60 and at every rate that is not a whole multiple of 60
// (the loop's own wait paces those), and where the rate is not known (0).
int swap_interval_for(int refresh_hz);
