#pragma once
// The intro's schedule in one table. Every time in it is a music beat (100 per minute, 600 ms
// each, bpm_sync included); each window is read either on the rounded beat (ties to even) or on
// the raw beat. The frame step reads it to decide what changes and what is drawn: draw_scenes
// (src/app/frame_loop.cpp) walks the drawn rows in this order and calls each row's draw function
// while its window holds, with the beat and the progress through the row. zuno-bench names its
// sections after the rows, and the tests check the rows' edges.
//
// A new scene is one file in src/scenes with its draw function, and one row here.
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
    tape_ghost,        // a ghost of the logo from an earlier recording, before the outline rises
    logo_reveal,       // the outline rising and turning upright
    flash,             // the white flash; its alpha falls 0.1 per frame
    landscape,         // floor, sky, mountains, scrollers, logo; scrollers move on to their next message
    ball,              // the checkered ball
    tape_stop,         // the deck stopped: its blue screen, "STOP", then "EJECT"
    scroller_advance,  // both scroller offsets move 5 pixels per frame
    pulse,             // flash_beat follows the beat: floor and outline pulse
    distortion,        // the tape pass's distortion uniform is 1
    sequence_end,      // the run ends
};

// GL switches that a row turns on in its first frame and that then stay on for the rest of the
// run. The frame step keeps them as flags (LoopState); draw_frame applies them before it draws
// anything, so a run stepped through with update_frame alone, as zuno-capture and zuno-bench do,
// draws on exactly as a run drawn in full. The depth test never lasts: the ball switches it on
// and off around itself.
struct LastingSwitches {
    // Blending, from the flash's first frame. A jump with S across the whole flash window skips
    // the flash, and blending then stays off for the rest of the run.
    bool blend = false;
    // The alpha test (hard-edged scroller glyphs), from the first landscape frame.
    bool alpha_test = false;
    bool operator==(const LastingSwitches&) const = default;
    LastingSwitches& operator|=(const LastingSwitches& other) {
        blend = blend || other.blend;
        alpha_test = alpha_test || other.alpha_test;
        return *this;
    }
};

// What a drawn row's function is handed: defined with the scenes (scenes/scene_frame.hpp).
struct SceneFrame;
using DrawRow = void (*)(const SceneFrame&);

// The rows' draw functions, each in its scene's file in src/scenes.
void draw_tape_screen(const SceneFrame& frame);
void draw_play_legend(const SceneFrame& frame);
void draw_title_cards(const SceneFrame& frame);
void draw_tape_ghost(const SceneFrame& frame);
void draw_logo_reveal(const SceneFrame& frame);
void draw_flash(const SceneFrame& frame);
void draw_landscape(const SceneFrame& frame);
void draw_ball(const SceneFrame& frame);
void draw_tape_stop(const SceneFrame& frame);

struct TimelineRow {
    Cue cue;
    const char* name;  // also zuno-bench's section name
    BeatWindow window;
    DrawRow draw;      // the scene drawn in this row's turn while the window holds; none for a rule
    LastingSwitches switches_on;  // what the row switches on for the rest of the run
    const char* what;
};

inline constexpr double beyond_the_end = std::numeric_limits<double>::infinity();

// Scenes first, in drawing order; then the rules that change values rather than draw.
inline constexpr TimelineRow timeline[] = {
    {Cue::tape_boot, "tape_boot", {BeatScale::rounded, 0, 10}, draw_tape_screen, {},
     "tape screen, status line of the rounded beat"},
    {Cue::play_legend, "play_legend", {BeatScale::rounded, 1, 8}, draw_play_legend, {},
     "\"PLAY >\" at the top of the tape screen"},
    {Cue::title_cards, "title_cards", {BeatScale::rounded, 10, 25}, draw_title_cards, {},
     "two title cards, over the tape screen at 10"},
    {Cue::tape_ghost, "tape_ghost", {BeatScale::raw, 25.5, 44.5, false}, draw_tape_ghost, {},
     "ghost of the logo on the tape, under the rising outline"},
    {Cue::logo_reveal, "logo_reveal", {BeatScale::rounded, 26, 56}, draw_logo_reveal, {},
     "logo outline rising and turning upright"},
    {Cue::flash, "flash", {BeatScale::rounded, 57, 58}, draw_flash, {.blend = true},
     "white flash fading over nine frames"},
    {Cue::landscape, "landscape", {BeatScale::raw, 57.2, beyond_the_end}, draw_landscape, {.alpha_test = true},
     "floor, sky, mountains, scrollers and logo, to the end"},
    {Cue::ball, "ball", {BeatScale::raw, 217.0, 280.0, false}, draw_ball, {}, "checkered ball bouncing across"},
    {Cue::tape_stop, "tape_stop", {BeatScale::raw, 355.0, beyond_the_end}, draw_tape_stop, {},
     "the deck's blue screen over everything: \"STOP\", then \"EJECT\""},
    {Cue::scroller_advance, "scroller_advance", {BeatScale::rounded, 58, beyond_the_end}, nullptr, {},
     "scroller offsets advance 5 pixels per frame"},
    {Cue::pulse, "pulse", {BeatScale::raw, 88.0, 217.0}, nullptr, {}, "floor and logo outline pulse on every beat"},
    {Cue::pulse, "pulse", {BeatScale::raw, 280.0, 329.0}, nullptr, {}, "floor and logo outline pulse on every beat"},
    {Cue::distortion, "distortion", {BeatScale::raw, -beyond_the_end, 20.0, false}, nullptr, {},
     "tape pass distortion 1.0, else 0.0"},
    {Cue::sequence_end, "sequence_end", {BeatScale::rounded, end_beat, beyond_the_end}, nullptr, {},
     "the run ends silently (at least 360, so that a jump with S past 360.5 still ends it)"},
};

// Whether the window holds for the frame's beat.
bool in_window(const BeatWindow& window, const BeatState& beat);

// How far the frame's beat is through the window, from 0 at its first edge towards 1 at its
// last: on the raw beat even for a rounded window, which spans its whole beats (rounded 26 to 56
// is 31 beats from 26 on). 0 for a window with no end.
double window_progress(const BeatWindow& window, const BeatState& beat);

// Whether any row of the cue holds for the frame's beat.
bool cue_holds(Cue cue, const BeatState& beat);

// The cue's first row.
const TimelineRow& timeline_row(Cue cue);
