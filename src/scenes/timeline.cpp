/*
 * Holds the schedule as one constant table and answers questions about it. Drawn rows carry a draw
 * function; rule rows carry nullptr and take effect through code that asks cue_holds, as
 * flash_beat_for and with_rule_values do here. Nothing in it changes during a run, so the answers
 * depend on the beat passed in alone.
 */
#include "scenes/timeline.hpp"

#include "core/beat_clock.hpp"
#include "scenes/ball.hpp"
#include "scenes/landscape.hpp"
#include "scenes/logo_reveal.hpp"
#include "scenes/tape_boot.hpp"
#include "scenes/tape_ghost.hpp"
#include "scenes/tape_stop.hpp"

namespace {

// Row order is drawing order, and with no depth test between scenes a later row paints over an
// earlier one: the title cards must follow tape_boot, and the ball must follow the landscape.
// Rounded and raw windows are mixed, so compare edges on the same scale before moving one.
constexpr TimelineRow timeline[] = {
    {Cue::tape_boot, "tape_boot", {BeatScale::rounded, 0, 10}, draw_tape_screen, {}, 2.0,
     "tape screen, status line of the rounded beat"},
    {Cue::play_legend, "play_legend", {BeatScale::rounded, 1, 8}, draw_play_legend, {}, 4.0,
     "\"PLAY >\" at the top of the tape screen"},
    {Cue::title_cards, "title_cards", {BeatScale::rounded, 10, 25}, draw_title_cards, {}, 12.0,
     "two title cards, over the tape screen at 10"},
    {Cue::tape_ghost, "tape_ghost", {BeatScale::raw, 25.5, 44.5, false}, draw_tape_ghost, {}, 30.0,
     "ghost of the logo on the tape, under the rising outline"},
    {Cue::logo_reveal, "logo_reveal", {BeatScale::rounded, 26, 56}, draw_logo_reveal, {}, 40.0,
     "logo outline rising and turning upright"},
    {Cue::flash, "flash", {BeatScale::rounded, 57, 58}, draw_flash, LastingSwitch::blend, whole_window,
     "white flash fading over nine frames"},
    {Cue::landscape, "landscape", {BeatScale::raw, 57.2, beyond_the_end}, draw_landscape, LastingSwitch::alpha_test,
     120.0, "floor, sky, mountains, scrollers and logo, to the end"},
    {Cue::ball, "ball", {BeatScale::raw, 217.0, 280.0, false}, draw_ball, {}, 240.0,
     "checkered ball bouncing across"},
    {Cue::tape_stop, "tape_stop", {BeatScale::raw, 355.0, beyond_the_end}, draw_tape_stop, {}, 355.5,
     "the deck's blue screen over everything: \"STOP\", then \"EJECT\"", tape_screen_quad},
    {Cue::scroller_advance, "scroller_advance", {BeatScale::rounded, 58, beyond_the_end}, nullptr, {}, 0,
     "scroller offsets advance 5 pixels per frame"},
    {Cue::pulse, "pulse", {BeatScale::raw, 88.0, 217.0}, nullptr, {}, 0,
     "floor and logo outline pulse on every beat"},
    {Cue::pulse, "pulse", {BeatScale::raw, 280.0, 329.0}, nullptr, {}, 0,
     "floor and logo outline pulse on every beat"},
    {Cue::distortion, "distortion", {BeatScale::raw, -beyond_the_end, 20.0, false}, nullptr, {}, 0,
     "tape pass distortion 1.0, else 0.0"},
    {Cue::sequence_end, "sequence_end", {BeatScale::rounded, end_beat, beyond_the_end}, nullptr, {}, 0,
     "the run ends silently (at least 360, so that a jump with S past 360.5 still ends it)"},
};

}  // namespace

std::span<const TimelineRow> timeline_rows() { return timeline; }

// A cue may have several rows, and one match is enough. Pulse has two windows: beat 100 falls in
// the first and 300 in the second, while 250 lies between them and gives false.
bool cue_holds(Cue cue, const BeatState& beat) {
    for (const TimelineRow& row : timeline) {
        if (row.cue == cue && in_window(row.window, beat)) return true;
    }
    return false;
}

// Stops at the first match, so for pulse it returns the window 88 to 217 and never the one from
// 280. Use cue_holds to ask about a beat.
const TimelineRow& timeline_row(Cue cue) {
    for (const TimelineRow& row : timeline) {
        if (row.cue == cue) return row;
    }
    return timeline[0];  // every cue has a row; the tests check it
}

double flash_beat_for(const BeatState& beat) { return cue_holds(Cue::pulse, beat) ? beat.rvr_interbeat : 0.0; }

// Works on its own copy, so the caller's beat keeps its old values until the result is stored. At
// beat 10 distortion becomes 1 and flash_beat 0; at beat 100 distortion is 0 and flash_beat takes
// rvr_interbeat.
BeatState with_rule_values(BeatState beat) {
    beat.flash_beat = flash_beat_for(beat);
    beat.distortion = cue_holds(Cue::distortion, beat) ? 1.0 : 0.0;
    return beat;
}
