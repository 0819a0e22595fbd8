// Images drawn only where their texels show: the shown rectangle of an image, and the drawing it
// limits, which must leave every pixel as the whole quad leaves it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/gl.hpp"
#include "geometry/logo.hpp"
#include "geometry/shown_texels.hpp"
#include "post/frame_image.hpp"
#include "scenes/tape_ghost.hpp"
#include "support/harness.hpp"

namespace {

// A see-through image of 64 x 32 with the texels in [x0, x1) x [y0, y1) opaque at `alpha`.
RgbaImage image_with_block(int x0, int y0, int x1, int y1, std::uint8_t alpha = 255) {
    RgbaImage image;
    image.width = 64;
    image.height = 32;
    // See-through texels keep a colour, as the logo's do: it must not count.
    image.pixels.assign(static_cast<std::size_t>(64 * 32 * 4), 200);
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) image.pixels[static_cast<std::size_t>(y * 64 + x) * 4 + 3] = alpha;
    return image;
}

}  // namespace

TEST(ShownTexels, BoundTheTexelsWithAlphaWidenedForTheFilter) {
    struct Case {
        const char* what;
        RgbaImage image;
        TexelRect shown;
    };
    const Case cases[] = {
        {"a block inside", image_with_block(20, 10, 30, 15), {18, 8, 32, 17}},
        {"one faint texel", image_with_block(40, 20, 41, 21, 1), {38, 18, 43, 23}},
        // Within the filter's reach of an edge, it wraps to the other side: the whole axis.
        {"near the left edge", image_with_block(1, 10, 5, 15), {0, 8, 64, 17}},
        {"at the top edge", image_with_block(20, 29, 30, 32), {18, 0, 32, 32}},
        {"opaque all over", image_with_block(0, 0, 64, 32), {0, 0, 64, 32}},
        {"nothing shows", image_with_block(0, 0, 0, 0), {}},
    };
    for (const Case& c : cases) {
        const TexelRect r = shown_texels(c.image);
        EXPECT_EQ(r, c.shown) << c.what << ": got " << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
    }
}

// The logo as the landscape draws it (blended, under the alpha test, over a backdrop that is not
// black) and the ghost (opaque over black), each placed as the scenes place them and as they
// never are: tipped in depth, turned, partly outside the picture, and in the picture turned
// upside down as the offscreen target has it. Every pixel must be the whole quad's.
TEST(ShownTexels, DrawingOnlyTheShownPartLeavesEveryPixelAsTheWholeQuad) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const TextureInfo logo = h.assets.logo_tex;
    ASSERT_LT(logo.shown.y1 - logo.shown.y0, logo.height) << "the logo has see-through rows to leave out";
    struct Placement {
        const char* what;
        double x, y, tip, turn;
        bool upside_down;
    };
    const Placement placements[] = {
        {"the landscape's", 0.0, 1.0, 0.0, 0.0, false},
        {"the landscape's, upside down", 0.0, 1.0, 0.0, 0.0, true},
        {"tipped back in depth", 0.3, -0.4, 55.0, 0.0, false},
        {"turned", -0.7, 0.2, 0.0, 33.0, true},
        {"half outside", 3.4, 1.7, 20.0, 10.0, false},
    };
    glViewport(0, 0, capture_width, capture_height);
    for (const Placement& p : placements) {
        for (const bool ghost : {false, true}) {
            RgbaImage pictures[2];
            for (int whole = 0; whole < 2; ++whole) {
                TextureInfo texture = ghost ? h.assets.logo_ghost_tex : logo;
                if (whole == 1) texture.shown = {0, 0, texture.width, texture.height};
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                if (p.upside_down) glScaled(1.0, -1.0, 1.0);
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glDisable(GL_BLEND);
                glDisable(GL_ALPHA_TEST);
                glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                if (!ghost) {
                    // A backdrop with every colour, so that a pixel left out or drawn anew shows.
                    glBindTexture(GL_TEXTURE_2D, 0);
                    glBegin(GL_QUADS);
                    glColor3d(0.1, 0.2, 0.9);
                    glVertex3d(-4.0, -2.5, 0.0);
                    glColor3d(0.9, 0.1, 0.3);
                    glVertex3d(4.0, -2.5, 0.0);
                    glColor3d(0.2, 0.9, 0.1);
                    glVertex3d(4.0, 2.5, 0.0);
                    glColor3d(0.7, 0.7, 0.7);
                    glVertex3d(-4.0, 2.5, 0.0);
                    glEnd();
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    glEnable(GL_ALPHA_TEST);
                    glAlphaFunc(GL_GREATER, 0.499f);
                }
                glTranslated(p.x, p.y, 0.0);
                glRotated(p.tip, 1.0, 0.0, 0.0);
                glRotated(p.turn, 0.0, 0.0, 1.0);
                if (ghost)
                    draw_logo_ghost(texture, 0.34);
                else
                    draw_logo(texture);
                glPopMatrix();
                EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE) << "the clears and blits after it draw whole";
                pictures[whole] = read_back_buffer();
            }
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            int off = 0, lit = 0;
            for (std::size_t i = 0; i < pictures[0].pixels.size(); i += 4) {
                off += pictures[0].pixels[i] != pictures[1].pixels[i] || pictures[0].pixels[i + 1] != pictures[1].pixels[i + 1] ||
                               pictures[0].pixels[i + 2] != pictures[1].pixels[i + 2]
                           ? 1
                           : 0;
                lit += pictures[1].pixels[i] > 40 ? 1 : 0;
            }
            EXPECT_GT(lit, 1000) << p.what << (ghost ? " ghost" : " logo") << ": the image is in the picture";
            EXPECT_EQ(off, 0) << p.what << (ghost ? " ghost" : " logo") << ": pixels that differ from the whole quad's";
        }
    }
}

// The limit is really in effect: with only the left half of the ghost's texels named as shown,
// its right half is not drawn, and its left half is.
TEST(ShownTexels, PixelsBeyondTheShownTexelsAreNotDrawn) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    TextureInfo ghost = h.assets.logo_ghost_tex;
    ghost.shown = {0, 0, ghost.width / 2, ghost.height};
    glViewport(0, 0, capture_width, capture_height);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_logo_ghost(ghost, 1.0);
    const RgbaImage picture = read_back_buffer();
    int left = 0, right = 0;
    for (int y = 0; y < capture_height; ++y)
        for (int x = 0; x < capture_width; ++x) {
            const Rgba p = pixel_at(picture, x, y);
            // The quad is centred; the limit has a margin of two pixels past its middle.
            if (p.r + p.g + p.b > 30 && (x < capture_width / 2 || x > capture_width / 2 + 2))
                ++(x < capture_width / 2 ? left : right);
        }
    EXPECT_GT(left, 50000);
    EXPECT_EQ(right, 0);
}

// Under a scissor already set (a row drawn only around the deck's blue screen), the image is
// drawn only where both let it, and that scissor is left as it was, box and all.
TEST(ShownTexels, AScissorAlreadySetStaysAndBoundsTheImage) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glViewport(0, 0, capture_width, capture_height);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The left half of the picture, and only its lower 600 rows.
    const GLint outer[4] = {0, 0, capture_width / 2, 600};
    glScissor(outer[0], outer[1], outer[2], outer[3]);
    glEnable(GL_SCISSOR_TEST);
    draw_logo_ghost(h.assets.logo_ghost_tex, 1.0);
    GLint after[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_SCISSOR_BOX, after);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k], outer[k]) << "scissor box value " << k;
    glDisable(GL_SCISSOR_TEST);
    const RgbaImage picture = read_back_buffer();
    long inside = 0, outside = 0;
    for (int y = 0; y < capture_height; ++y)
        for (int x = 0; x < capture_width; ++x) {
            const Rgba p = pixel_at(picture, x, y);
            if (p.r + p.g + p.b <= 30) continue;
            ++(x < outer[2] && y < outer[3] ? inside : outside);
        }
    EXPECT_GT(inside, 10000) << "the ghost's lower left is drawn";
    EXPECT_EQ(outside, 0);
}
