// The timeline table: every window's edges, on the rounded or the raw beat as the schedule says.
#include <gtest/gtest.h>

#include <string>

#include "core/timeline.hpp"
#include "support/harness.hpp"

namespace {

struct Edge {
    Cue cue;
    double beat;
    bool holds;
};

}  // namespace

TEST(Timeline, WindowsHoldUpToTheirEdgesAndNoFurther) {
    const Edge edges[] = {
        // Rounded 0..10 is raw -0.5..10.5, both included (ties go to the even integer).
        {Cue::tape_boot, -0.51, false}, {Cue::tape_boot, -0.5, true}, {Cue::tape_boot, 10.5, true},
        {Cue::tape_boot, 10.51, false},
        {Cue::play_legend, 0.5, false}, {Cue::play_legend, 0.51, true}, {Cue::play_legend, 8.5, true},
        {Cue::play_legend, 8.51, false},
        {Cue::title_cards, 9.49, false}, {Cue::title_cards, 9.5, true}, {Cue::title_cards, 25.49, true},
        {Cue::title_cards, 25.5, false},
        {Cue::logo_reveal, 25.49, false}, {Cue::logo_reveal, 25.5, true}, {Cue::logo_reveal, 56.5, true},
        {Cue::logo_reveal, 56.51, false},
        {Cue::flash, 56.5, false}, {Cue::flash, 56.51, true}, {Cue::flash, 58.5, true}, {Cue::flash, 58.51, false},
        // Raw windows.
        {Cue::landscape, 57.19, false}, {Cue::landscape, 57.2, true}, {Cue::landscape, 365.0, true},
        {Cue::ball, 216.99, false}, {Cue::ball, 217.0, true}, {Cue::ball, 279.99, true}, {Cue::ball, 280.0, false},
        {Cue::scroller_advance, 57.49, false}, {Cue::scroller_advance, 57.5, true},
        {Cue::scroller_advance, 365.0, true},
        {Cue::pulse, 87.99, false}, {Cue::pulse, 88.0, true}, {Cue::pulse, 217.0, true}, {Cue::pulse, 217.01, false},
        {Cue::pulse, 279.99, false}, {Cue::pulse, 280.0, true}, {Cue::pulse, 329.0, true}, {Cue::pulse, 329.01, false},
        {Cue::distortion, -0.1, true}, {Cue::distortion, 19.99, true}, {Cue::distortion, 20.0, false},
        {Cue::sequence_end, 359.49, false}, {Cue::sequence_end, 359.5, true}, {Cue::sequence_end, 360.5, true},
        {Cue::sequence_end, 366.0, true},
    };
    for (const Edge& e : edges) {
        EXPECT_EQ(cue_holds(e.cue, beat_at(e.beat)), e.holds) << timeline_row(e.cue).name << " at " << e.beat;
    }
}

TEST(Timeline, EveryCueHasARowAndTheScenesComeFirstInDrawingOrder) {
    const Cue cues[] = {Cue::tape_boot,   Cue::play_legend,      Cue::title_cards, Cue::logo_reveal,
                        Cue::flash,       Cue::landscape,        Cue::ball,        Cue::scroller_advance,
                        Cue::pulse,       Cue::distortion,       Cue::sequence_end};
    for (Cue cue : cues) EXPECT_EQ(timeline_row(cue).cue, cue) << static_cast<int>(cue);

    std::string drawn;
    bool rules_started = false;
    for (const TimelineRow& row : timeline) {
        if (!row.drawn) rules_started = true;
        EXPECT_FALSE(row.drawn && rules_started) << row.name << " is drawn but listed among the rules";
        if (row.drawn) drawn += std::string(drawn.empty() ? "" : " ") + row.name;
    }
    EXPECT_EQ(drawn, "tape_boot play_legend title_cards logo_reveal flash landscape ball");
}
