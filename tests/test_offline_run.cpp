// zuno-capture's offline run: the fake clock that gives every frame its exact time, and stepping
// through frames without drawing them.
#include <cstdint>

#include <gtest/gtest.h>

#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "offline_run.hpp"
#include "support/harness.hpp"

TEST(FakeClock, EveryFrameShowsItsExactTimeAndRangesStartAtTheirBeat) {
    LoopState state;
    for (int fps : {60, 50, 24, 7}) {
        for (long n : {0L, 1L, 2L, 3L, 59L, 1001L, 12945L}) {
            const std::uint32_t ticks = set_fake_clock(state, frame_millis(n, fps));
            const double millis = static_cast<double>(ticks) - state.ts_start;
            EXPECT_EQ(millis, static_cast<double>(n) * 1000.0 / fps) << fps << " fps, frame " << n;
            EXPECT_LE(state.ts_start, 0.0);
            EXPECT_GT(state.ts_start, -1.0);
        }
    }

    // The first frame of a range is the first whose beat is at least the range's start.
    for (int fps : {60, 50, 30}) {
        for (double beat : {-0.1, 0.0, 0.5, 20.0, 57.2, 217.0, 280.0}) {
            const long n = first_frame_at(beat, fps);
            EXPECT_GE(compute_beat_state(frame_millis(n, fps)).current_beat, beat) << fps << " fps, beat " << beat;
            if (n > 0) {
                EXPECT_LT(compute_beat_state(frame_millis(n - 1, fps)).current_beat, beat);
            }
        }
    }
    // The beat clock inverted lands on the beat itself, also where the decimal does not survive the round trip.
    for (double beat : {57.2, 88.0, 217.0, 0.3}) EXPECT_GE(compute_beat_state(millis_for_beat(beat)).current_beat, beat);
    EXPECT_EQ(compute_beat_state(millis_for_beat(0.5)).current_millis, 360.0);

    // The sequence ends at beat 359.5 = 215760 ms: frame 12945.6 at 60 fps, frame 10788 exactly at 50 fps.
    EXPECT_EQ(end_frame(60), 12946);
    EXPECT_EQ(end_frame(50), 10788);
}

namespace {

// The GL state that can outlive a frame.
struct GlState {
    GLboolean blend, alpha_test, depth_test;
    GLint blend_src, blend_dst, alpha_func, active_unit, texture0, texture1, program;
    GLfloat alpha_ref;
    bool operator==(const GlState&) const = default;
};

GlState gl_state() {
    GlState s{};
    s.blend = glIsEnabled(GL_BLEND);
    s.alpha_test = glIsEnabled(GL_ALPHA_TEST);
    s.depth_test = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend_src);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blend_dst);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &s.alpha_func);
    glGetFloatv(GL_ALPHA_TEST_REF, &s.alpha_ref);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active_unit);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture1);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture0);
    glActiveTexture(static_cast<GLenum>(s.active_unit));
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    return s;
}

void restore_gl(const GlState& s) {
    s.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    s.alpha_test ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
    s.depth_test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glBlendFunc(static_cast<GLenum>(s.blend_src), static_cast<GLenum>(s.blend_dst));
    glAlphaFunc(static_cast<GLenum>(s.alpha_func), s.alpha_ref);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture1));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture0));
    glActiveTexture(static_cast<GLenum>(s.active_unit));
    glUseProgram(static_cast<GLuint>(s.program));
}

struct SkipCase {
    const char* what;
    int fps;
    double from_beat, to_beat;
    int lower_left, upper_left;  // pixels of message left on each track at the start; 0 keeps the state as it is
};

}  // namespace

// Stepping through frames without drawing them must leave the run exactly where drawing every frame
// leaves it: the loop state, the GL state that outlives a frame, and so the next frame's pixels.
TEST(OfflineRun, OutputFrameShowsTheDisplayFrameOnTheScreenAtItsTime) {
    struct Case {
        long frame;
        int fps, display_rate;
        long shown;
    };
    for (const Case c : {Case{0, 30, 60, 0}, Case{7, 30, 60, 14}, Case{7, 60, 60, 7}, Case{1, 25, 60, 2},
                         Case{2, 25, 60, 4}, Case{3, 25, 60, 7}, Case{5, 25, 60, 12}, Case{5, 24, 60, 12},
                         Case{7, 24, 60, 17}, Case{3, 120, 60, 1}, Case{4, 120, 60, 2}, Case{9, 50, 50, 9},
                         Case{12944, 60, 60, 12944}, Case{6472, 30, 60, 12944}}) {
        EXPECT_EQ(display_frame_at(c.frame, c.fps, c.display_rate), c.shown)
            << "frame " << c.frame << " at " << c.fps << " fps on " << c.display_rate << " Hz";
    }
}

TEST(SkipFrames, LeavesTheRunAsDrawingEveryFrameDoes) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const SkipCase cases[] = {
        // From start-up: the first frame still has the logo texture bound.
        {"boot", 10, -0.1, 3.0, 0, 0},
        // Flash (blending on for good), landscape (alpha test on for good), and both scrollers
        // running out of their message on different frames.
        {"flash and scroller wrap", 10, 55.5, 60.5, 12, 27},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.what);
        const long from = first_frame_at(c.from_beat, c.fps);
        const long to = first_frame_at(c.to_beat, c.fps);
        if (from > 0) {
            ASSERT_TRUE(skip_frames(h.state, h.assets, 0, from, c.fps));
        }
        if (c.lower_left > 0) {
            ScrollerTrack& t = h.state.scroll_lower;
            t.offset = h.assets.text.lower.width[static_cast<std::size_t>(t.index)] - c.lower_left;
        }
        if (c.upper_left > 0) {
            ScrollerTrack& t = h.state.scroll_upper;
            t.offset = h.assets.text.upper.width[static_cast<std::size_t>(t.index)] - c.upper_left;
        }
        const LoopState start = h.state;
        const GlState start_gl = gl_state();

        for (long n = from; n < to; ++n) {
            const std::uint32_t ticks = set_fake_clock(h.state, frame_millis(n, c.fps));
            ASSERT_EQ(run_frame(h.state, h.assets, ticks, {}), FrameOutcome::running);
        }
        const LoopState drawn = h.state;
        const GlState drawn_gl = gl_state();
        std::uint32_t ticks = set_fake_clock(h.state, frame_millis(to, c.fps));
        ASSERT_EQ(run_frame(h.state, h.assets, ticks, {}), FrameOutcome::running);
        const RgbaImage drawn_pixels = read_back_buffer();

        h.state = start;
        restore_gl(start_gl);
        ASSERT_TRUE(skip_frames(h.state, h.assets, from, to, c.fps));
        EXPECT_TRUE(h.state == drawn) << "the loop state differs";
        EXPECT_TRUE(gl_state() == drawn_gl) << "the GL state differs";
        ticks = set_fake_clock(h.state, frame_millis(to, c.fps));
        ASSERT_EQ(run_frame(h.state, h.assets, ticks, {}), FrameOutcome::running);
        EXPECT_TRUE(read_back_buffer().pixels == drawn_pixels.pixels) << "the frame after the skip differs";

        if (c.lower_left > 0) {
            // The case is only worth its name if the wraps and the lasting switches happened.
            EXPECT_EQ(drawn.scroll_lower.index, start.scroll_lower.index + 1);
            EXPECT_EQ(drawn.scroll_upper.index, start.scroll_upper.index + 1);
            EXPECT_TRUE(drawn_gl.blend);
            EXPECT_TRUE(drawn_gl.alpha_test);
            EXPECT_FALSE(start_gl.blend);
        }
    }
}
