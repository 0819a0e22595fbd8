// The tape's own pictures at both ends of the show: the ghost of the logo before the outline
// rises, and the stopped deck's blue screen, drawn by their scene functions and read back before
// any tape pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/gl.hpp"
#include "geometry/logo.hpp"
#include "post/frame_image.hpp"
#include "scenes/tape_ghost.hpp"
#include "scenes/tape_stop.hpp"
#include "support/harness.hpp"

TEST(TapeGhost, FadesInAsTheCardsGoAndOutAsTheOutlineRises) {
    struct Case {
        double beat, level;
    };
    for (const Case c : {Case{25.0, 0.0}, Case{25.5, 0.0}, Case{26.5, 0.17}, Case{27.5, 0.34}, Case{34.0, 0.34},
                         Case{39.0, 0.34}, Case{41.75, 0.17}, Case{44.5, 0.0}, Case{50.0, 0.0}}) {
        EXPECT_NEAR(tape_ghost_level(c.beat), c.level, 1e-12) << "beat " << c.beat;
    }
}

TEST(TapeGhost, OverBlackIsEachColourTimesItsAlphaAndOpaque) {
    RgbaImage image;
    image.width = 3;
    image.height = 1;
    // The logo's transparent texels are magenta; a glow texel half covered; an opaque one.
    image.pixels = {255, 38, 191, 0, 200, 100, 50, 128, 10, 20, 30, 255};
    const RgbaImage out = on_black(image);
    const std::vector<std::uint8_t> expected = {0, 0, 0, 255, 100, 50, 25, 255, 10, 20, 30, 255};
    EXPECT_EQ(out.pixels, expected);
    EXPECT_EQ(out.width, 3);
}

// Drawn opaque, the ghost shows the logo as blending would show it over the black screen, soft
// glow included, without switching blending on before the flash does.
TEST(TapeGhost, ShowsTheLogoAsBlendedOverBlackWithoutBlending) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glViewport(0, 0, 1920, 1080);
    glClearColor(0, 0, 0, 0);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_logo_ghost(h.assets.logo_ghost_tex, 1.0);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "untextured shapes after it rely on texture 0";
    const RgbaImage ghost = read_back_buffer();

    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_logo_ghost(h.assets.logo_tex, 1.0);
    glDisable(GL_BLEND);
    const RgbaImage blended = read_back_buffer();

    // Where the logo's edge meets its transparent texels, the filtered straight colours bleed
    // their hidden magenta into the blended picture; the copy over black has no such fringe.
    // Everywhere else the two agree to rounding.
    int off = 0, lit = 0;
    for (std::size_t i = 0; i < ghost.pixels.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(ghost.pixels[i + c]) - int(blended.pixels[i + c])));
        off += worst > 3 ? 1 : 0;
        lit += ghost.pixels[i] + ghost.pixels[i + 1] + ghost.pixels[i + 2] > 30 ? 1 : 0;
    }
    EXPECT_GT(lit, 100000) << "the logo is there, large";
    EXPECT_LT(off, lit / 50) << "pixels more than 3 off the logo blended over black";
    // Outside its quad, 0.6 of the picture wide and centred, nothing is drawn.
    for (int x : {100, 1800}) {
        const Rgba p = pixel_at(ghost, x, 540);
        EXPECT_EQ(p.r + p.g + p.b, 0) << "x " << x;
    }
}

TEST(TapeStop, ShowsStopThenEjectOnTheDecksBlueScreen) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    EXPECT_EQ(tape_stop_line(355.0), 0);
    EXPECT_EQ(tape_stop_line(356.99), 0);
    EXPECT_EQ(tape_stop_line(357.0), 1);
    EXPECT_EQ(tape_stop_line(359.4), 1);
    EXPECT_NE(h.assets.text.tape_stop[0].pixels, h.assets.text.tape_stop[1].pixels);
    EXPECT_GT(h.assets.text.tape_stop[1].width, h.assets.text.tape_stop[0].width) << "EJECT is the longer word";

    glViewport(0, 0, 1920, 1080);
    // Over the landscape's lasting switches: blending and the alpha test change nothing.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(draw_cue(Cue::tape_stop, state_at(356.0)));
    const RgbaImage stop = read_back_buffer();
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(draw_cue(Cue::tape_stop, state_at(358.0)));
    const RgbaImage eject = read_back_buffer();
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);

    long blue = 0;
    for (std::size_t i = 0; i < stop.pixels.size(); i += 4)
        blue += stop.pixels[i] == 0 && stop.pixels[i + 1] == 0 && stop.pixels[i + 2] >= 223 && stop.pixels[i + 2] <= 225;
    EXPECT_GT(blue, 1920L * 1080 * 95 / 100) << "the blue screen covers the picture";
    // The status line at the boot screen's place, bottom left; the rest of the screen the same.
    long differing = 0, differing_elsewhere = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const Rgba a = pixel_at(stop, x, y), b = pixel_at(eject, x, y);
            if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
            ++differing;
            if (x > 480 || y > 400) ++differing_elsewhere;
        }
    EXPECT_GT(differing, 100);
    EXPECT_EQ(differing_elsewhere, 0);
}
