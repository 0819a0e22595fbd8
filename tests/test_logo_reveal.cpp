// The logo reveal and the white flash: their beat windows, the outline's motion, the flash's
// alpha from frame to frame and the blending it switches on for good.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "app/frame_loop.hpp"
#include "core/gl.hpp"
#include "scenes/logo_reveal.hpp"
#include "support/feedback.hpp"
#include "support/harness.hpp"

namespace {

struct Point3 {
    double x, y, z;
};

bool near_point(const FeedbackVertex& v, Point3 p) {
    return std::fabs(v.x - p.x) < 1e-4 && std::fabs(v.y - p.y) < 1e-4 && std::fabs(v.z - p.z) < 1e-4;
}

// Feedback of one reveal frame under a box view large enough for the whole path of the outline.
std::vector<FeedbackPrimitive> capture_reveal(const BeatState& beat) {
    LoopState state;
    state.beat = beat;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    load_box_view(-8.0, 8.0, -8.0, 8.0, 8.0);
    auto primitives = capture_feedback([&] { draw_cue(Cue::logo_reveal, state); });
    glPopMatrix();
    return primitives;
}

struct RevealCase {
    double beat;
    Point3 base_left, base_right, apex;  // worked out by hand from the two translations and the turn
};

}  // namespace

// At 26 the outline hangs upside down (apex below the base) with its base at y = -4.36; half way
// it stands at 90 degrees, pointing towards the viewer; at 56.5 it is nearly upright near 0.64.
TEST(LogoReveal, OutlineRisesAndTurnsAboutItsBase) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const RevealCase cases[] = {
        {26.0, {-0.5, -4.36, 0.8}, {0.5, -4.36, 0.8}, {0.0, -4.86, 0.8}},
        {41.5, {-0.5, -1.86, 0.8}, {0.5, -1.86, 0.8}, {0.0, -1.86, 1.3}},
        {56.5, {-0.5, 0.5593548387, 0.8}, {0.5, 0.5593548387, 0.8}, {0.0, 1.0587130923, 0.8253245844}},
    };
    for (const RevealCase& c : cases) {
        SCOPED_TRACE(c.beat);
        GLdouble before[16], after[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, before);
        glBindTexture(GL_TEXTURE_2D, h.assets.pass.immediate_tex);
        glColor3d(0.1, 0.2, 0.3);
        glLineWidth(1.0f);
        const auto lines = capture_reveal(beat_at(c.beat));
        ASSERT_EQ(lines.size(), 3u);
        const Point3 expected[3][2] = {{c.base_left, c.base_right}, {c.base_left, c.apex}, {c.apex, c.base_right}};
        for (int s = 0; s < 3; ++s) {
            ASSERT_EQ(lines[s].kind, static_cast<GLenum>(GL_LINE_TOKEN));
            for (int e = 0; e < 2; ++e) {
                const FeedbackVertex& v = lines[s].vertices[e];
                EXPECT_TRUE(near_point(v, expected[s][e]))
                    << "segment " << s << " end " << e << " at (" << v.x << ", " << v.y << ", " << v.z << ")";
                EXPECT_NEAR(v.r + v.g + v.b, 3.0, 1e-5) << "white";
            }
        }
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 4.0f);
        glGetDoublev(GL_MODELVIEW_MATRIX, after);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]) << "model-view element " << i;
    }
}

// Under the real base transform: nothing of the outline reaches the screen at 26; at 56.5 its
// 4-pixel-wide base shows where the transform puts it.
TEST(LogoReveal, HiddenAtTheStartAndOnScreenAtTheEnd) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glViewport(0, 0, 1920, 1080);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_cue(Cue::logo_reveal, state_at(26.0));
    const RgbaImage start = read_back_buffer();
    std::size_t lit = 0;
    for (std::size_t i = 0; i < start.pixels.size(); i += 4) lit += start.pixels[i] + start.pixels[i + 1] + start.pixels[i + 2] > 0;
    EXPECT_EQ(lit, 0u);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_cue(Cue::logo_reveal, state_at(56.5));
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    ASSERT_TRUE(gluProject(0.0, 0.5593548387, 0.8, modelview, projection, viewport, &wx, &wy, &wz));
    const RgbaImage end = read_back_buffer();
    const int x = static_cast<int>(wx);
    const int y = static_cast<int>(std::floor(wy));
    for (int dy : {-1, 0, 1}) {
        const Rgba p = pixel_at(end, x, y + dy);
        EXPECT_EQ(p.r + p.g + p.b, 765) << "row " << y + dy;
    }
    for (int dy : {-5, 5}) {
        const Rgba p = pixel_at(end, x, y + dy);
        EXPECT_EQ(p.r + p.g + p.b, 0) << "row " << y + dy;
    }
}

// The two windows meet at 56.5: rounded 56 still draws the outline, rounded 57 the flash.
TEST(LogoReveal, WindowsOfTheRevealAndTheFlash) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Window {
        double beat;
        bool reveal, flash;
    };
    const Window cases[] = {{25.4, false, false}, {25.5, true, false},  {40.0, true, false},
                            {56.5, true, false},  {56.6, false, true},  {57.5, false, true},
                            {58.5, false, true},  {58.6, false, false}, {100.0, false, false}};
    for (const Window& c : cases) {
        SCOPED_TRACE(c.beat);
        EXPECT_EQ(capture_reveal(beat_at(c.beat)).size(), c.reveal ? 3u : 0u);
        LoopState state = state_at(c.beat);
        if (cue_holds(Cue::flash, state.beat)) fade_flash(state.flash_screen);
        const auto flash = capture_feedback([&] { draw_cue(Cue::flash, state); });
        EXPECT_EQ(state.flash_screen, c.flash ? 0.9 : 1.0);
        EXPECT_EQ(of_kind(flash, GL_POLYGON_TOKEN).empty(), !c.flash);
    }
}

// Frame after frame in the window: the alpha drawn, as doubles, and the pixel it gives over black.
// The last value stays once it is below zero; from the first frame on blending is on.
TEST(LogoReveal, FlashFadesOverNineFramesThenHolds) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glViewport(0, 0, 1920, 1080);
    glClearColor(0, 0, 0, 0);
    glBindTexture(GL_TEXTURE_2D, 0);  // as every frame after the first finds it
    ASSERT_FALSE(glIsEnabled(GL_BLEND));
    const double expected[] = {0.9,
                               0.8,
                               0.7000000000000001,
                               0.6000000000000001,
                               0.5000000000000001,
                               0.40000000000000013,
                               0.30000000000000016,
                               0.20000000000000015,
                               0.10000000000000014,
                               1.3877787807814457e-16,
                               -0.09999999999999987,
                               -0.09999999999999987,
                               -0.09999999999999987};
    double flash_screen = 1.0;
    int frame = 0;
    for (double alpha : expected) {
        SCOPED_TRACE(frame++);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LoopState state = state_at(57.0);
        fade_flash(flash_screen);
        state.flash_screen = flash_screen;
        draw_cue(Cue::flash, state);
        EXPECT_EQ(flash_screen, alpha);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        const RgbaImage picture = read_back_buffer();
        const int shown = static_cast<int>(std::lround(255.0 * std::max(alpha, 0.0)));
        const Rgba centre = pixel_at(picture, 960, 540);
        EXPECT_NEAR(centre.r, shown, 1);
        EXPECT_NEAR(centre.g, shown, 1);
        EXPECT_NEAR(centre.b, shown, 1);
        // The quad reaches y = +-2, short of the +-2.07 the view shows at z = 0.
        EXPECT_EQ(pixel_at(picture, 960, 5).r, 0);
        EXPECT_EQ(pixel_at(picture, 960, 1074).r, 0);
        EXPECT_NEAR(pixel_at(picture, 960, 30).r, shown, 1);
        EXPECT_NEAR(pixel_at(picture, 3, 540).r, shown, 1);
    }
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

// A jump with S from before the flash to after it: no flash frame ever ran.
TEST(LogoReveal, SkippingAcrossTheFlashLeavesItUnplayed) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    LoopState& state = h.state;
    const std::uint32_t ticks = 200000;
    set_clock(state, ticks, 56.0);
    ASSERT_EQ(run_frame(state, h.assets, ticks, {}), FrameOutcome::running);
    SDL_Event skip{};
    skip.type = SDL_KEYDOWN;
    skip.key.keysym.sym = SDLK_s;
    const SDL_Event events[] = {skip};
    ASSERT_EQ(run_frame(state, h.assets, ticks + 17, events), FrameOutcome::running);
    ASSERT_GT(state.beat.current_beat, 58.5);
    EXPECT_EQ(state.flash_screen, 1.0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}
