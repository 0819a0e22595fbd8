#pragma once
// The intro's schedule in one table. Every time in it is a music beat (100 per minute, 600 ms
// each, bpm_sync included); each window is read either on the rounded beat (ties to even) or on
// the raw beat. The frame step reads it to decide what changes and what is drawn, zuno-bench
// names its sections after its rows, and the tests check the rows' edges.
//
// A new scene is one file in src/scenes that asks cue_holds for its own row, one row here, and
// its call in draw_scenes (src/app/frame_loop.cpp), which calls the scenes in this table's order.
#include <limits>

#include "core/beat_clock.hpp"
#include "core/types.hpp"

enum class BeatScale {
    rounded,  // the rounded beat (ties to even) against whole-number bounds
    raw,      // current_beat itself
};

// A window from `first` (always included) to `last` (included or not).
struct BeatWindow {
    BeatScale scale = BeatScale::raw;
    double first = 0.0;
    double last = 0.0;
    bool last_included = true;
};

enum class Cue {
    tape_boot,         // blue tape screen with its status line
    play_legend,       // "PLAY >" on the tape screen
    title_cards,       // the two cards
    logo_reveal,       // the outline rising and turning upright
    flash,             // the white flash; its alpha falls 0.1 per frame
    landscape,         // floor, sky, mountains, scrollers, logo; scrollers move on to their next message
    ball,              // the checkered ball
    scroller_advance,  // both scroller offsets move 5 pixels per frame
    pulse,             // flash_beat follows the beat: floor and outline pulse
    distortion,        // the tape pass's distortion uniform is 1
    sequence_end,      // the run ends
};

struct TimelineRow {
    Cue cue;
    const char* name;  // also zuno-bench's section name
    BeatWindow window;
    bool drawn;        // a scene drawn by the frame in this row's turn
    const char* what;
};

inline constexpr double beyond_the_end = std::numeric_limits<double>::infinity();

// Scenes first, in drawing order; then the rules that change values rather than draw.
inline constexpr TimelineRow timeline[] = {
    {Cue::tape_boot, "tape_boot", {BeatScale::rounded, 0, 10}, true, "tape screen, status line of the rounded beat"},
    {Cue::play_legend, "play_legend", {BeatScale::rounded, 1, 8}, true, "\"PLAY >\" at the top of the tape screen"},
    {Cue::title_cards, "title_cards", {BeatScale::rounded, 10, 25}, true, "two title cards, over the tape screen at 10"},
    {Cue::logo_reveal, "logo_reveal", {BeatScale::rounded, 26, 56}, true, "logo outline rising and turning upright"},
    {Cue::flash, "flash", {BeatScale::rounded, 57, 58}, true, "white flash fading over nine frames"},
    {Cue::landscape, "landscape", {BeatScale::raw, 57.2, beyond_the_end}, true,
     "floor, sky, mountains, scrollers and logo, to the end"},
    {Cue::ball, "ball", {BeatScale::raw, 217.0, 280.0, false}, true, "checkered ball bouncing across"},
    {Cue::scroller_advance, "scroller_advance", {BeatScale::rounded, 58, beyond_the_end}, false,
     "scroller offsets advance 5 pixels per frame"},
    {Cue::pulse, "pulse", {BeatScale::raw, 88.0, 217.0}, false, "floor and logo outline pulse on every beat"},
    {Cue::pulse, "pulse", {BeatScale::raw, 280.0, 329.0}, false, "floor and logo outline pulse on every beat"},
    {Cue::distortion, "distortion", {BeatScale::raw, -beyond_the_end, 20.0, false}, false,
     "tape pass distortion 1.0, else 0.0"},
    {Cue::sequence_end, "sequence_end", {BeatScale::rounded, end_beat, beyond_the_end}, false,
     "the run ends silently (at least 360, so that a jump with S past 360.5 still ends it)"},
};

// Whether the window holds for the frame's beat.
bool in_window(const BeatWindow& window, const BeatState& beat);

// Whether any row of the cue holds for the frame's beat.
bool cue_holds(Cue cue, const BeatState& beat);

// The cue's first row.
const TimelineRow& timeline_row(Cue cue);
