// Text imaging: the two rendering modes, the conversion to bottom-up RGBA, raster placement
// under the base transform and the hard edges that the alpha test cuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gl.hpp"
#include "support/harness.hpp"
#include "text/scroller.hpp"
#include "text/text_image.hpp"

namespace {

constexpr std::uint8_t grey = 128;

void clear_to_grey() {
    glBindTexture(GL_TEXTURE_2D, 0);  // as the tape pass leaves it at the end of a frame
    glClearColor(grey / 255.0f, grey / 255.0f, grey / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool is_grey(Rgba p) { return p.r == grey && p.g == grey && p.b == grey; }

// Row (0 = bottom) of an image whose summed value in `channel` is largest.
int brightest_row(const RgbaImage& image, int channel) {
    int best = -1;
    long best_sum = -1;
    for (int y = 0; y < image.height; ++y) {
        long sum = 0;
        for (int x = 0; x < image.width; ++x) sum += image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + channel];
        if (sum > best_sum) best_sum = sum, best = y;
    }
    return best;
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive bounds of the changed pixels
    long count = 0;
};

Box changed_pixels(const RgbaImage& screen) {
    Box box;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (!is_grey(pixel_at(screen, x, y))) {
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
                ++box.count;
            }
    return box;
}

}  // namespace

TEST(TextImage, BothModesGiveTheReportedSizeWithBottomUpRowsAndTheSameCoverage) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    // Odd widths catch a conversion that ignores the surface's row padding; "T" has its ink at
    // the top of the line and "_" at the bottom, which tells the row order.
    const std::vector<std::string> texts = {"LOAD", "TRACKING [*----]", "I", "Il", "T", "_", "PLAY >", "Zuno!"};
    for (TTF_Font* face : {scroller_font(), tape_font()}) {
        ASSERT_NE(face, nullptr);
        for (const std::string& text : texts) {
            SCOPED_TRACE((face == scroller_font() ? "font: " : "font_vcr: ") + text);
            int w = 0, hgt = 0;
            ASSERT_EQ(TTF_SizeUTF8(face, text.c_str(), &w, &hgt), 0);
            const RgbaImage boxed = render_text_image(face, text, TextMode::boxed);
            const RgbaImage clear = render_text_image(face, text, TextMode::see_through);
            ASSERT_EQ(boxed.width, w);
            ASSERT_EQ(boxed.height, hgt);
            ASSERT_EQ(clear.width, w);
            ASSERT_EQ(clear.height, hgt);
            ASSERT_EQ(boxed.pixels.size(), static_cast<std::size_t>(w) * hgt * 4);
            ASSERT_EQ(clear.pixels.size(), boxed.pixels.size());

            int mismatches = 0, lit = 0;
            for (std::size_t i = 0; i < boxed.pixels.size(); i += 4) {
                const auto* b = &boxed.pixels[i];
                const auto* c = &clear.pixels[i];
                // Boxed: grey levels from black to white, all opaque. See-through: white, alpha = coverage.
                if (b[0] != b[1] || b[1] != b[2] || b[3] != 255) ++mismatches;
                if (c[0] != 255 || c[1] != 255 || c[2] != 255) ++mismatches;
                if (c[3] != b[0]) ++mismatches;
                if (c[3] > 0) ++lit;
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_GT(lit, 0);
            if (text == "T") {
                EXPECT_GT(brightest_row(clear, 3), hgt / 2);
            }
            if (text == "_") {
                EXPECT_LT(brightest_row(clear, 3), hgt / 2);
            }
        }
    }
}

TEST(TextImage, EmptyTextHasNoImageAndDrawsNothing) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    for (TextMode mode : {TextMode::boxed, TextMode::see_through}) {
        const RgbaImage image = render_text_image(tape_font(), "", mode);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_TRUE(image.pixels.empty());
        clear_to_grey();
        draw_text_block(tape_font(), "", mode, 0.0, 0.0, 0.0);
        EXPECT_EQ(changed_pixels(read_back_buffer()).count, 0);
    }
}

TEST(TextImage, RasterPointOutsideTheViewDropsTheBlockAndOneInsideIsClipped) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    // At z = 0 the view reaches about +-3.6819 across and +-2.0711 up.
    const std::string text = "TRACKING [*----]";
    const RgbaImage reference = render_text_image(tape_font(), text, TextMode::boxed);
    struct Case {
        double x, y;
        bool drawn;
        const char* what;
    };
    const Case cases[] = {
        {3.675, 0.0, true, "just inside the right edge: one or two columns at the edge"},
        {3.685, 0.0, false, "just outside the right edge"},
        {0.0, 2.068, true, "just inside the top: the bottom rows at the top edge"},
        {0.0, 2.074, false, "just outside the top"},
        {-3.675, -0.5, true, "just inside the left edge: the whole block"},
        {-3.685, -0.5, false, "just outside the left edge, although the block would cover the screen"},
        {0.0, -2.074, false, "just below the bottom, although the block would reach up into view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_to_grey();
        draw_text_block(tape_font(), text, TextMode::boxed, c.x, c.y, 0.0);
        GLint valid = 0;
        glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
        EXPECT_EQ(valid != 0, c.drawn);
        const RgbaImage screen = read_back_buffer();
        const Box box = changed_pixels(screen);
        if (!c.drawn) {
            EXPECT_EQ(box.count, 0);
            continue;
        }
        ASSERT_GT(box.count, 0);
        if (c.x > 3.0) {  // right edge
            EXPECT_EQ(box.x1, 1919);
            EXPECT_GE(box.x0, 1917);
        } else if (c.y > 2.0) {  // top edge
            EXPECT_EQ(box.y1, 1079);
            EXPECT_GE(box.y0, 1076);
        } else {  // wholly on screen: the block's pixels exactly, at the left edge
            ASSERT_LE(box.x0, 2);
            ASSERT_EQ(box.x1 - box.x0 + 1, reference.width);
            ASSERT_EQ(box.y1 - box.y0 + 1, reference.height);
            int differing = 0;
            for (int y = 0; y < reference.height; ++y)
                for (int x = 0; x < reference.width; ++x) {
                    const Rgba got = pixel_at(screen, box.x0 + x, box.y0 + y);
                    const Rgba want = pixel_at(reference, x, y);
                    if (got.r != want.r || got.g != want.g || got.b != want.b) ++differing;
                }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(TextImage, AlphaTestAtOneHalfKeepsCoverage128AndDropsCoverage127) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // The landscape row switches the alpha test on in its first frame, before the scrollers draw.
    EXPECT_TRUE(draw_cue(Cue::landscape, state_at(57.2)));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    GLint func = 0;
    GLfloat ref = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_EQ(func, GL_GREATER);
    // Between 127/255 and 128/255, and below 0.5 so that a driver comparing in 8 bits agrees.
    EXPECT_GT(ref, 127.0f / 255.0f);
    EXPECT_LT(ref, 0.5f);

    // A hand-made strip of white pixels with chosen coverage, one pixel each.
    const std::vector<std::uint8_t> alphas = {0, 1, 126, 127, 128, 129, 200, 255};
    RgbaImage strip;
    strip.width = static_cast<int>(alphas.size());
    strip.height = 1;
    for (std::uint8_t a : alphas) strip.pixels.insert(strip.pixels.end(), {255, 255, 255, a});
    clear_to_grey();
    draw_rgba_image(strip, 0.0, 0.0, 0.0);
    const RgbaImage screen = read_back_buffer();
    const Box box = changed_pixels(screen);
    ASSERT_EQ(box.count, 4);  // 128 and above
    ASSERT_EQ(box.y0, box.y1);
    const int x0 = box.x1 - (strip.width - 1);
    for (int i = 0; i < strip.width; ++i) {
        SCOPED_TRACE("coverage " + std::to_string(alphas[i]));
        const Rgba p = pixel_at(screen, x0 + i, box.y0);
        if (alphas[i] >= 128)
            EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255);
        else
            EXPECT_TRUE(is_grey(p));
    }

    // Real glyphs: every pixel of the block is either untouched or pure white, by its coverage.
    const std::string text = "Zuno Vesk";
    const RgbaImage reference = render_text_image(scroller_font(), text, TextMode::see_through);
    clear_to_grey();
    draw_text_block(scroller_font(), text, TextMode::see_through, -2.0, 0.0, 0.0);
    const RgbaImage glyphs = read_back_buffer();
    long passing = 0;
    for (std::size_t i = 3; i < reference.pixels.size(); i += 4) passing += reference.pixels[i] >= 128;
    const Box ink = changed_pixels(glyphs);
    ASSERT_GT(ink.count, 0);
    EXPECT_EQ(ink.count, passing);
    // Find the block's lower-left corner from the raster position, allowing for pixel-centre rounding.
    GLdouble raster[4];
    glGetDoublev(GL_CURRENT_RASTER_POSITION, raster);
    int best_wrong = 1 << 30;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int bx = static_cast<int>(raster[0]) + dx, by = static_cast<int>(raster[1]) + dy;
            int wrong = 0;
            for (int y = 0; y < reference.height; ++y)
                for (int x = 0; x < reference.width; ++x) {
                    const Rgba got = pixel_at(glyphs, bx + x, by + y);
                    const bool passes = pixel_at(reference, x, y).a >= 128;
                    if (passes ? !(got.r == 255 && got.g == 255 && got.b == 255) : !is_grey(got)) ++wrong;
                }
            best_wrong = std::min(best_wrong, wrong);
        }
    EXPECT_EQ(best_wrong, 0);
}
