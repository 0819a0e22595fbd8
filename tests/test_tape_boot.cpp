// The tape boot screens and the title cards, drawn by their scene functions under the base
// transform and read back before any tape pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gl.hpp"
#include "scenes/tape_boot.hpp"
#include "support/harness.hpp"
#include "text/text_image.hpp"

namespace {

struct WindowPoint {
    double x = 0, y = 0;
};

// Where a scene point lands in the window, computed by GLU from the GL's own matrices.
WindowPoint project(double x, double y, double z) {
    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    WindowPoint p;
    GLdouble wz = 0;
    gluProject(x, y, z, model, proj, view, &p.x, &p.y, &wz);
    return p;
}

bool same_rgb(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
bool is_blue(Rgba p) { return p.r == 0 && p.g == 0 && p.b >= 223 && p.b <= 225; }  // 0.88 of full
bool is_black(Rgba p) { return p.r == 0 && p.g == 0 && p.b == 0; }

struct Placement {
    int x = 0, y = 0;
    int mismatches = 1 << 30;  // pixels that differ at the best spot
};

// Finds the block's lower-left pixel near the projected raster point (pixel-centre rounding
// moves it by at most one) and counts the pixels that differ there. Only rows >= from_row of
// the block are compared (a block partly covered by a later one).
Placement locate_block(const RgbaImage& screen, const RgbaImage& block, WindowPoint at, int from_row = 0) {
    Placement best;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int bx = static_cast<int>(std::floor(at.x)) + dx, by = static_cast<int>(std::floor(at.y)) + dy;
            int wrong = 0;
            for (int y = from_row; y < block.height; ++y)
                for (int x = 0; x < block.width; ++x)
                    if (!same_rgb(pixel_at(screen, bx + x, by + y), pixel_at(block, x, y))) ++wrong;
            if (wrong < best.mismatches) best = {bx, by, wrong};
        }
    return best;
}

// Pixels in the one-pixel frame around a block that are not the tape screen's blue.
int non_blue_frame(const RgbaImage& screen, const Placement& at, int width, int height) {
    int wrong = 0;
    for (int x = at.x - 1; x <= at.x + width; ++x)
        wrong += !is_blue(pixel_at(screen, x, at.y - 1)) + !is_blue(pixel_at(screen, x, at.y + height));
    for (int y = at.y; y < at.y + height; ++y)
        wrong += !is_blue(pixel_at(screen, at.x - 1, y)) + !is_blue(pixel_at(screen, at.x + width, y));
    return wrong;
}

// Pixels of the area a block would take (and one around it) that are not the plain background.
int foreign_pixels(const RgbaImage& screen, WindowPoint at, const RgbaImage& block, bool tape) {
    int wrong = 0;
    const int x0 = static_cast<int>(std::floor(at.x)) - 1, y0 = static_cast<int>(std::floor(at.y)) - 1;
    for (int y = y0; y <= y0 + block.height + 1; ++y)
        for (int x = x0; x <= x0 + block.width + 1; ++x) {
            const Rgba p = pixel_at(screen, x, y);
            wrong += tape ? !is_blue(p) : !is_black(p);
        }
    return wrong;
}

RgbaImage draw_boot_frame(double current_beat) {
    glBindTexture(GL_TEXTURE_2D, 0);  // as the tape pass leaves it at the end of every frame
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const LoopState state = state_at(current_beat);
    for (Cue cue : {Cue::tape_boot, Cue::play_legend, Cue::title_cards}) draw_cue(cue, state);
    return read_back_buffer();
}

struct Feedback {
    std::vector<WindowPoint> polygon_vertices;
    std::vector<WindowPoint> pixel_blocks;  // raster positions of glDrawPixels calls that drew
};

// Runs `draw` in feedback mode and collects the window positions of what it emitted.
template <typename Draw>
Feedback capture_feedback(Draw draw) {
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    Feedback out;
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLint>(buffer[i++]);
        auto vertex = [&] {
            WindowPoint p{buffer[i], buffer[i + 1]};
            i += 3;
            return p;
        };
        if (token == GL_POLYGON_TOKEN) {
            const auto n = static_cast<int>(buffer[i++]);
            for (int k = 0; k < n; ++k) out.polygon_vertices.push_back(vertex());
        } else if (token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_POINT_TOKEN) {
            const WindowPoint p = vertex();
            if (token == GL_DRAW_PIXEL_TOKEN) out.pixel_blocks.push_back(p);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            vertex(), vertex();
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return out;
}

}  // namespace

TEST(TapeBoot, StatusLineFollowsTheRoundedBeat) {
    const std::vector<std::pair<long, std::string>> table = {
        {-1, ""},
        {0, "LOAD"},
        {1, "TRACKING [*----]"},
        {2, "TRACKING [-*---]"},
        {3, "TRACKING [--*--]"},
        {4, "TRACKING [---*-]"},
        {5, "TRACKING [----*]"},
        {6, "TRACKING [---*-]"},
        {7, "TRACKING [--*--]"},
        {8, "TRACKING [-*---]"},
        {9, "TRACKING [*----]"},
        {10, "TRACKING [-*---]"},
        {11, ""},
        {26, ""},
    };
    for (const auto& [rounded, line] : table) EXPECT_EQ(tape_status_line(rounded), line) << "rounded beat " << rounded;
}

TEST(TapeBoot, ScreensAndCardsByBeat) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const std::string card1 = "ZUNO - TELMOVARA";
    const std::string card2 = "PROUDLY POWERED BY PULSOMAT(TM)(R)";
    struct Case {
        double beat;
        const char* status;  // nullptr: no tape screen
        bool play;
        bool cards;
    };
    const Case cases[] = {
        {-0.6, nullptr, false, false},
        {-0.5, "LOAD", false, false},  // rounds to 0
        {0.5, "LOAD", false, false},   // rounds to 0
        {1.0, "TRACKING [*----]", true, false},
        {1.5, "TRACKING [-*---]", true, false},  // rounds to 2
        {5.2, "TRACKING [----*]", true, false},
        {8.5, "TRACKING [-*---]", true, false},  // rounds to 8
        {8.6, "TRACKING [*----]", false, false},
        {9.5, "TRACKING [-*---]", false, true},  // rounds to 10
        {10.5, "TRACKING [-*---]", false, true},  // rounds to 10
        {11.0, nullptr, false, true},
        {25.4, nullptr, false, true},
        {25.5, nullptr, false, false},  // rounds to 26
    };
    const WindowPoint status_at = project(-3.54, -1.2, 0.0);
    const WindowPoint play_at = project(-3.54, 1.2, 0.0);
    const WindowPoint card1_at = project(-1.4, 0.2, 0.0);
    const WindowPoint card2_at = project(-2.6, 0.0, 0.0);
    const RgbaImage play_image = render_text_image(tape_font(), "PLAY >", TextMode::boxed);
    const RgbaImage card1_image = render_text_image(tape_font(), card1, TextMode::boxed);
    const RgbaImage card2_image = render_text_image(tape_font(), card2, TextMode::boxed);
    // The second card is drawn over the lower part of the first.
    const int card1_visible_from = static_cast<int>(std::floor(card2_at.y)) + card2_image.height + 1 -
                                   static_cast<int>(std::floor(card1_at.y));
    ASSERT_GT(card1_visible_from, 0);
    ASSERT_LT(card1_visible_from, card1_image.height);

    for (const Case& c : cases) {
        SCOPED_TRACE("beat " + std::to_string(c.beat));
        const RgbaImage screen = draw_boot_frame(c.beat);
        const bool tape = c.status != nullptr;
        if (!tape && !c.cards) {
            int lit = 0;
            for (std::size_t i = 0; i < screen.pixels.size(); i += 4)
                lit += screen.pixels[i] != 0 || screen.pixels[i + 1] != 0 || screen.pixels[i + 2] != 0;
            EXPECT_EQ(lit, 0);
            continue;
        }
        // A corner of the screen that no text covers.
        EXPECT_EQ(is_blue(pixel_at(screen, 1700, 100)), tape);
        EXPECT_EQ(is_black(pixel_at(screen, 1700, 100)), !tape);

        if (tape) {
            // The status line: exactly its pixels, in a black box exactly its size, blue around it.
            const RgbaImage status = render_text_image(tape_font(), c.status, TextMode::boxed);
            int w = 0, hgt = 0;
            TTF_SizeUTF8(tape_font(), c.status, &w, &hgt);
            ASSERT_EQ(status.width, w);
            ASSERT_EQ(status.height, hgt);
            const Placement at = locate_block(screen, status, status_at);
            EXPECT_EQ(at.mismatches, 0);
            EXPECT_EQ(non_blue_frame(screen, at, w, hgt), 0);
            EXPECT_TRUE(is_black(pixel_at(screen, at.x, at.y)));  // corners of the box
            EXPECT_TRUE(is_black(pixel_at(screen, at.x + w - 1, at.y + hgt - 1)));
        }

        const Placement play = locate_block(screen, play_image, play_at);
        if (c.play) {
            EXPECT_EQ(play.mismatches, 0);
            EXPECT_EQ(non_blue_frame(screen, play, play_image.width, play_image.height), 0);
        } else {
            EXPECT_EQ(foreign_pixels(screen, play_at, play_image, tape), 0);
        }

        const Placement second = locate_block(screen, card2_image, card2_at);
        const Placement first = locate_block(screen, card1_image, card1_at, card1_visible_from);
        if (c.cards) {
            EXPECT_EQ(second.mismatches, 0);
            EXPECT_EQ(first.mismatches, 0);
        } else {
            EXPECT_EQ(foreign_pixels(screen, card2_at, card2_image, tape), 0);
            EXPECT_EQ(foreign_pixels(screen, card1_at, card1_image, tape), 0);
        }
    }
}

TEST(TapeBoot, StatusBoxesDifferInWidthWithTheirText) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    // "LOAD" at beat 0 and the tracking line at beat 1: boxes as wide as the font reports.
    int black_width[2] = {0, 0};
    int reported[2] = {0, 0};
    const char* lines[2] = {"LOAD", "TRACKING [*----]"};
    const WindowPoint at = project(-3.54, -1.2, 0.0);
    for (int k = 0; k < 2; ++k) {
        const RgbaImage screen = draw_boot_frame(k);
        int hgt = 0;
        TTF_SizeUTF8(tape_font(), lines[k], &reported[k], &hgt);
        // Walk the bottom row of the box from its left edge until the blue begins.
        const int y = static_cast<int>(std::floor(at.y)) + 1;
        int x = static_cast<int>(std::floor(at.x)) - 2;
        while (x < 1920 && is_blue(pixel_at(screen, x, y))) ++x;
        const int left = x;
        while (x < 1920 && !is_blue(pixel_at(screen, x, y))) ++x;
        black_width[k] = x - left;
    }
    EXPECT_EQ(black_width[0], reported[0]);
    EXPECT_EQ(black_width[1], reported[1]);
    EXPECT_NE(black_width[0], black_width[1]);
}

TEST(TapeBoot, BlueQuadStopsShortOfTheScreenEdges) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glBindTexture(GL_TEXTURE_2D, 0);
    // At depth 5 the view spans tan(22.5 degrees) * 5 up and that times 16/9 across.
    const double half_h = std::tan(22.5 * M_PI / 180.0) * 5.0;
    const double half_w = half_h * 1920.0 / 1080.0;
    const RgbaImage load = render_text_image(tape_font(), "LOAD", TextMode::boxed);
    const Feedback fb = capture_feedback([&] { draw_fake_vhs(-3.54, -1.2, 0.0, load); });
    ASSERT_GE(fb.polygon_vertices.size(), 3u);
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const WindowPoint& p : fb.polygon_vertices) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    EXPECT_NEAR(x0, 960.0 * (1.0 - 3.68 / half_w), 1e-3);  // about 0.5 px in from the left
    EXPECT_NEAR(x1, 960.0 * (1.0 + 3.68 / half_w), 1e-3);
    EXPECT_NEAR(y0, 540.0 * (1.0 - 2.0 / half_h), 1e-3);  // about 18.5 px up from the bottom
    EXPECT_NEAR(y1, 540.0 * (1.0 + 2.0 / half_h), 1e-3);
    EXPECT_NEAR(y0, 18.53, 0.01);
    EXPECT_NEAR(1080.0 - y1, 18.53, 0.01);
    EXPECT_NEAR(x0, 0.50, 0.01);
    // The status line's block follows the quad.
    ASSERT_EQ(fb.pixel_blocks.size(), 1u);
    EXPECT_NEAR(fb.pixel_blocks[0].x, project(-3.54, -1.2, 0.0).x, 1e-3);

    // In pixels: 19 black rows at the bottom and at the top, blue between them.
    const RgbaImage screen = draw_boot_frame(3.0);
    std::string column;
    for (int y = 0; y < 1080; ++y) column += is_blue(pixel_at(screen, 1700, y)) ? 'b' : (is_black(pixel_at(screen, 1700, y)) ? '.' : '?');
    EXPECT_EQ(column, std::string(19, '.') + std::string(1080 - 38, 'b') + std::string(19, '.'));
}
