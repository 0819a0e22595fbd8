#pragma once
// The intro's schedule in one table (scenes/timeline.cpp). Every time in it is a music beat
// (core/beat_window.hpp). The frame step reads it to decide what changes and what is drawn:
// draw_scenes (src/app/frame_loop.cpp) walks the drawn rows in the table's order and calls each
// row's draw function while its window holds, with the beat and the progress through the row.
// zuno-bench samples a section of frames for each drawn row, and the tests check the rows' edges.
//
// A new scene is one file in src/scenes with its draw function, and one row in the table.
#include <span>

#include "core/beat_window.hpp"
#include "core/types.hpp"
#include "scenes/lasting_switches.hpp"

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

// What a drawn row's function is handed (scenes/scene_frame.hpp).
struct SceneFrame;
using DrawRow = void (*)(const SceneFrame&);

// zuno-bench's sample of a row: every frame of its window rather than a number from a beat on.
inline constexpr double whole_window = -1.0;

struct TimelineRow {
    Cue cue;
    const char* name;  // also zuno-bench's section name
    BeatWindow window;
    DrawRow draw;      // the scene drawn in this row's turn while the window holds; none for a rule
    LastingSwitches switches_on;  // what the row switches on for the rest of the run
    double sample_beat;  // where zuno-bench's section of a drawn row starts, or whole_window
    const char* what;
    // What the row paints over in opaque colours, whatever lies under it: while the row draws,
    // the rows before it are drawn only around that (draw_scenes). Empty for most rows.
    ModelRect covers = {};
};

// Scenes first, in drawing order; then the rules that change values rather than draw.
std::span<const TimelineRow> timeline_rows();

// Whether any row of the cue holds for the frame's beat.
bool cue_holds(Cue cue, const BeatState& beat);

// The cue's first row.
const TimelineRow& timeline_row(Cue cue);

// flash_beat's rule: rvr_interbeat inside the pulse windows, else 0.
double flash_beat_for(const BeatState& beat);

// The beat with the values the rules give it: flash_beat and distortion.
BeatState with_rule_values(BeatState beat);
