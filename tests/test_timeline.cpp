// The timeline table: every window's edges, on the rounded or the raw beat as the schedule says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/gl.hpp"
#include "geometry/window_box.hpp"
#include "scenes/timeline.hpp"
#include "support/feedback.hpp"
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
    const Cue cues[] = {Cue::tape_boot, Cue::play_legend,      Cue::title_cards, Cue::tape_ghost,
                        Cue::logo_reveal, Cue::flash,          Cue::landscape,   Cue::ball,
                        Cue::tape_stop, Cue::scroller_advance, Cue::pulse,       Cue::distortion,
                        Cue::sequence_end};
    for (Cue cue : cues) EXPECT_EQ(timeline_row(cue).cue, cue) << static_cast<int>(cue);

    // The scenes drawn over one another in this order; a new one takes its own place among them.
    const std::vector<std::string> layered = {"tape_boot", "play_legend", "title_cards", "tape_ghost", "logo_reveal",
                                              "flash",     "landscape",   "ball",        "tape_stop"};
    std::vector<std::string> drawn;
    bool rules_started = false;
    for (const TimelineRow& row : timeline_rows()) {
        const bool is_scene = row.draw != nullptr;
        if (!is_scene) rules_started = true;
        EXPECT_FALSE(is_scene && rules_started) << row.name << " is drawn but listed among the rules";
        if (is_scene && std::find(layered.begin(), layered.end(), row.name) != layered.end()) drawn.push_back(row.name);
    }
    EXPECT_EQ(drawn, layered);
}

// Progress through a row runs from its first edge: on the raw beat for raw windows, over the
// whole beats of a rounded one, and stays 0 in a window with no end.
TEST(Timeline, FlashBeatOnlyInsideBothPulseWindows) {
    struct Case {
        double beat;
        bool inside;
    };
    const Case cases[] = {
        {87.99, false}, {88.0, true},  {150.25, true}, {217.0, true},  {217.01, false},
        {279.99, false}, {280.0, true}, {300.5, true},  {329.0, true},  {329.01, false},
        {0.0, false},    {359.0, false},
    };
    for (const Case& c : cases) {
        BeatState b;
        b.current_beat = c.beat;
        b.interbeat = c.beat - static_cast<long>(c.beat);
        b.rvr_interbeat = 1.0 - b.interbeat;
        EXPECT_DOUBLE_EQ(flash_beat_for(b), c.inside ? b.rvr_interbeat : 0.0) << c.beat;
    }
}

TEST(Timeline, ProgressRunsFromTheRowsFirstEdge) {
    struct Case {
        Cue cue;
        double beat, progress;
    };
    const Case cases[] = {
        {Cue::ball, 217.0, 0.0},          {Cue::ball, 248.5, 0.5},           {Cue::ball, 279.99, 62.99 / 63.0},
        {Cue::logo_reveal, 26.0, 0.0},    {Cue::logo_reveal, 25.5, -0.5 / 31}, {Cue::logo_reveal, 41.5, 0.5},
        {Cue::logo_reveal, 56.5, 30.5 / 31}, {Cue::landscape, 100.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(window_progress(timeline_row(c.cue).window, beat_at(c.beat)), c.progress)
            << timeline_row(c.cue).name << " at " << c.beat;
    }
}

// What draw_scenes emits is each holding row's drawing, one after the other in the table's
// order, and nothing else: where rows overlap, the later one draws over the earlier. Under a row
// that covers part of the picture, the rows before it are drawn once for each box around it.
TEST(Timeline, FrameDrawsTheHoldingRowsInTheTablesOrder) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    load_box_view(-12.0, 12.0, -12.0, 12.0, 60.0);
    glBindTexture(GL_TEXTURE_2D, 0);
    struct Case {
        double beat;
        int rows;  // that hold and draw
    };
    const Case cases[] = {{0.2, 1},   {4.0, 2},   {10.0, 2},  {30.0, 2},  {50.0, 1},
                          {57.0, 1},  {57.3, 2},  {120.0, 1}, {240.0, 2}, {356.0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        LoopState state = state_at(c.beat);
        state.flash_screen = 0.6;
        const auto whole = capture_feedback([&] { draw_scenes(state, h.assets); });
        // Each row's drawing; the rows under a row that covers part of the picture once for each
        // box around that part.
        std::vector<std::vector<FeedbackPrimitive>> parts;
        std::size_t under = 0, times = 1;
        bool covered = false;
        int rows_holding = 0;
        for (const TimelineRow& row : timeline_rows()) {
            bool drew = false;
            parts.push_back(capture_feedback([&] { drew = draw_row(row, state, h.assets); }));
            EXPECT_EQ(drew, !parts.back().empty()) << row.name;
            if (drew) ++rows_holding;
            if (!drew || row.covers.empty()) continue;
            if (const auto around = pixels_around(row.covers)) {
                covered = true;
                under = parts.size() - 1;
                times = std::max<std::size_t>(around->size(), 1);
            }
        }
        EXPECT_EQ(rows_holding, c.rows);
        EXPECT_EQ(covered, c.beat >= 355.0) << "the blue screen covers the rows under it";
        std::vector<FeedbackPrimitive> row_by_row;
        for (std::size_t time = 0; covered && time < times; ++time)
            for (std::size_t k = 0; k < under; ++k) row_by_row.insert(row_by_row.end(), parts[k].begin(), parts[k].end());
        for (std::size_t k = covered ? under : 0; k < parts.size(); ++k)
            row_by_row.insert(row_by_row.end(), parts[k].begin(), parts[k].end());
        ASSERT_EQ(whole.size(), row_by_row.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            ASSERT_EQ(whole[i].kind, row_by_row[i].kind) << "primitive " << i;
            ASSERT_EQ(whole[i].vertices.size(), row_by_row[i].vertices.size()) << "primitive " << i;
            for (std::size_t k = 0; k < whole[i].vertices.size(); ++k) {
                EXPECT_FLOAT_EQ(whole[i].vertices[k].x, row_by_row[i].vertices[k].x);
                EXPECT_FLOAT_EQ(whole[i].vertices[k].y, row_by_row[i].vertices[k].y);
                EXPECT_FLOAT_EQ(whole[i].vertices[k].r, row_by_row[i].vertices[k].r);
            }
        }
    }
    glPopMatrix();
}

// A row's lasting switches go on just before the row draws in its own first frame, not at that
// frame's start: below about 10 frames per second the first landscape frame still shows a flash
// of alpha 0.5 or less, which the alpha test would drop. From the next frame on they are on from
// the start.
TEST(Timeline, RowSwitchesGoOnJustBeforeTheRowInItsFirstFrame) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    LoopState state = state_at(57.3);
    state.flash_screen = 0.3;                         // a 12 fps run's first landscape frame
    state.switches_at_start = LastingSwitch::blend;  // the flash's earlier frames
    state.switches_at_end = LastingSwitch::blend | LastingSwitch::alpha_test;
    glBindTexture(GL_TEXTURE_2D, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    apply_lasting_switches(state.switches_at_start);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    ASSERT_TRUE(draw_row(timeline_row(Cue::flash), state, h.assets));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << "the flash draws before the landscape switches it on";
    const Rgba flash = pixel_at(read_back_buffer(), 960, 540);
    EXPECT_NEAR(flash.r, 0.3 * 255, 2) << "the flash quad of alpha 0.3 is drawn";
    ASSERT_TRUE(draw_row(timeline_row(Cue::landscape), state, h.assets));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));

    // The next frame starts with it on.
    apply_lasting_switches(state.switches_at_end);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    GLfloat ref = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_FLOAT_EQ(ref, scroller_alpha_ref);
}
