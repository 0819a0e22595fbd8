// A row that paints over part of the picture whatever lies under it (the stopped deck's blue
// screen) has the rows before it drawn only around that part: the parts left out must be the
// ones it paints over, and the picture must be the one every row drawn whole gives.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <SDL.h>

#include "core/gl.hpp"
#include "geometry/window_box.hpp"
#include "post/frame_image.hpp"
#include "scenes/tape_boot.hpp"
#include "support/harness.hpp"

namespace {

// The rows as drawn before any was left out anywhere: cleared, then each drawn whole.
void draw_every_row_whole(const LoopState& state, const Assets& assets) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const TimelineRow& row : timeline_rows()) draw_row(row, state, assets);
}

bool inside(const PixelBox& box, int x, int y) { return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1; }

// The fragments that pass while `draw` runs (an occlusion query, GL 1.5).
template <typename Draw>
long fragments_of(Draw draw) {
    static const auto gen = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
    static const auto begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
    static const auto end = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
    static const auto result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
    if (gen == nullptr || begin == nullptr || end == nullptr || result == nullptr) return -1;
    GLuint query = 0;
    gen(1, &query);
    begin(GL_SAMPLES_PASSED, query);
    draw();
    end(GL_SAMPLES_PASSED);
    GLuint passed = 0;
    result(query, GL_QUERY_RESULT, &passed);
    return static_cast<long>(passed);
}

}  // namespace

// For rectangles placed as the scenes place them and as they never are: the boxes around lie in
// the viewport without overlapping, and every pixel outside them is painted by the rectangle
// drawn as an opaque quad. Where no such boxes can be said (turned, behind the eye, empty), none are.
TEST(CoveringRows, WhatIsLeftOutIsWhatTheRectangleCovers) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Case {
        const char* what;
        ModelRect rect;
        double turn, depth;
        bool upside_down;
        int boxes;  // -1: no answer
    };
    const Case cases[] = {
        // Bands along the top and bottom, and a column at each side that it does not surely cover.
        {"the tape screen", tape_screen_quad, 0.0, 0.0, false, 4},
        {"the tape screen, upside down as the offscreen target has it", tape_screen_quad, 0.0, 0.0, true, 4},
        {"a card in the middle", {-1.3, -0.4, 0.9, 0.75}, 0.0, 0.0, false, 4},
        {"a card at the left edge", {-6.0, -0.4, 0.9, 0.75}, 0.0, 0.0, false, 3},
        {"larger than the picture", {-9.0, -6.0, 9.0, 6.0}, 0.0, 0.0, false, 0},
        {"turned", {-1.3, -0.4, 0.9, 0.75}, 12.0, 0.0, false, -1},
        {"behind the eye", {-1.0, -1.0, 1.0, 1.0}, 0.0, 6.0, false, -1},
        {"empty", {1.0, 1.0, 1.0, 2.0}, 0.0, 0.0, false, -1},
    };
    glViewport(0, 0, capture_width, capture_height);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (c.upside_down) glScaled(1.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslated(0.0, 0.0, c.depth);
        glRotated(c.turn, 0.0, 0.0, 1.0);
        const std::optional<std::vector<PixelBox>> around = pixels_around(c.rect);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        glColor3d(0.0, 0.0, 1.0);
        glVertex3d(c.rect.x0, c.rect.y0, 0.0);
        glVertex3d(c.rect.x1, c.rect.y0, 0.0);
        glVertex3d(c.rect.x1, c.rect.y1, 0.0);
        glVertex3d(c.rect.x0, c.rect.y1, 0.0);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        const RgbaImage picture = read_back_buffer();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        if (c.boxes < 0) {
            EXPECT_FALSE(around.has_value());
            continue;
        }
        ASSERT_TRUE(around.has_value());
        EXPECT_EQ(static_cast<int>(around->size()), c.boxes);
        long left_out = 0, not_painted = 0, in_two = 0;
        for (int y = 0; y < capture_height; ++y)
            for (int x = 0; x < capture_width; ++x) {
                int holding = 0;
                for (const PixelBox& box : *around) holding += inside(box, x, y) ? 1 : 0;
                in_two += holding > 1 ? 1 : 0;
                if (holding > 0) continue;
                ++left_out;
                const Rgba p = pixel_at(picture, x, y);
                not_painted += p.r != 0 || p.b != 255 ? 1 : 0;
            }
        for (const PixelBox& box : *around) {
            EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= capture_width && box.y1 <= capture_height && box.x1 > box.x0 &&
                        box.y1 > box.y0)
                << box.x0 << "," << box.y0 << " to " << box.x1 << "," << box.y1;
        }
        EXPECT_GT(left_out, 0) << "something is left out";
        EXPECT_EQ(not_painted, 0) << "pixels left out that the rectangle does not paint";
        EXPECT_EQ(in_two, 0) << "pixels in two boxes would be drawn twice";
    }
}

// The stopped deck's blue screen over the landscape, the ball's last frames before it, and the
// landscape alone: draw_scenes gives exactly the picture of every row drawn whole, with the
// landscape's lasting switches on. Under the blue screen most of the landscape is left out.
TEST(CoveringRows, ThePictureIsTheOneEveryRowDrawnWholeGives) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glViewport(0, 0, capture_width, capture_height);
    for (const double beat : {300.0, 355.0, 356.0, 358.0, 359.4}) {
        SCOPED_TRACE(beat);
        LoopState state = state_at(beat);
        state.switches_at_start = LastingSwitch::blend | LastingSwitch::alpha_test;
        state.switches_at_end = state.switches_at_start;
        RgbaImage pictures[2];
        long fragments[2];
        for (int whole = 0; whole < 2; ++whole) {
            apply_lasting_switches(state.switches_at_start);
            glBindTexture(GL_TEXTURE_2D, 0);  // as every frame's tape pass leaves it
            fragments[whole] = fragments_of([&] {
                if (whole == 1)
                    draw_every_row_whole(state, h.assets);
                else
                    draw_scenes(state, h.assets);
            });
            EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE) << "the tape pass after it draws whole";
            pictures[whole] = read_back_buffer();
        }
        ASSERT_GT(fragments[1], 0) << "the GL counts fragments";
        if (beat < 355.0)
            EXPECT_EQ(fragments[0], fragments[1]) << "nothing covers the landscape";
        else
            EXPECT_LT(fragments[0], fragments[1] * 2 / 3) << "the landscape under the blue screen is left out";
        apply_lasting_switches({});
        long differing = 0;
        for (std::size_t i = 0; i < pictures[0].pixels.size(); i += 4)
            differing += pictures[0].pixels[i] != pictures[1].pixels[i] || pictures[0].pixels[i + 1] != pictures[1].pixels[i + 1] ||
                         pictures[0].pixels[i + 2] != pictures[1].pixels[i + 2];
        EXPECT_EQ(differing, 0);
        // The bands above and below the blue screen show the landscape: its sky at the top, the
        // floor's grid lines at the bottom.
        long lit_top = 0, lit_bottom = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < capture_width; ++x) {
                const Rgba t = pixel_at(pictures[0], x, capture_height - 1 - y), b = pixel_at(pictures[0], x, y);
                lit_top += t.r + t.g + t.b > 0;
                lit_bottom += b.r + b.g + b.b > 0;
            }
        EXPECT_GT(lit_top, capture_width * 12 / 2);
        EXPECT_GT(lit_bottom, 100);
    }
}
