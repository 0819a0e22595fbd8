// The logo's two shapes: the triangle outline as the GL receives it, and the textured quad's
// proportions, texture coordinates, orientation and the binding it leaves.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/gl.hpp"
#include "geometry/logo.hpp"
#include "support/feedback.hpp"
#include "support/harness.hpp"

namespace {

// Writes a PNG whose upper half is red and lower half blue, both opaque, and returns its path.
std::string write_two_band_png(int width, int height) {
    const std::string path = testing::TempDir() + "zuno-logo-" + std::to_string(::getpid()) + "-" +
                             std::to_string(width) + "x" + std::to_string(height) + ".png";
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return {};
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
        const bool top = y < height / 2;  // SDL surfaces run top-down, as the file does
        for (int x = 0; x < width; ++x) {
            row[x * 4 + 0] = top ? 255 : 0;
            row[x * 4 + 1] = 0;
            row[x * 4 + 2] = top ? 0 : 255;
            row[x * 4 + 3] = 255;
        }
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok ? path : std::string();
}

struct TexturedVertex {
    double x, y;  // scene coordinates under the box view below
    double s, t;
    double r, g, b, a;
};

// draw_logo in feedback mode with position, colour and texture coordinate, under a view that
// maps x and y in [-5, 5] onto the viewport.
std::vector<TexturedVertex> logo_quad_vertices(const TextureInfo& logo_tex) {
    load_box_view(-5.0, 5.0, -5.0, 5.0, 5.0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw_logo(logo_tex);
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<TexturedVertex> out;
    GLint i = 0;
    while (i < used) {
        const auto token = static_cast<GLenum>(buffer[i++]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int count = static_cast<int>(buffer[i++]);
        for (int k = 0; k < count; ++k, i += 11) {
            TexturedVertex v;
            v.x = (buffer[i] - viewport[0]) / viewport[2] * 10.0 - 5.0;
            v.y = (buffer[i + 1] - viewport[1]) / viewport[3] * 10.0 - 5.0;
            v.r = buffer[i + 3];
            v.g = buffer[i + 4];
            v.b = buffer[i + 5];
            v.a = buffer[i + 6];
            v.s = buffer[i + 7] / buffer[i + 10];
            v.t = buffer[i + 8] / buffer[i + 10];
            out.push_back(v);
        }
    }
    return out;
}

struct QuadCase {
    int width, height;
    double half_height;  // 1 / (width / height)
};

}  // namespace

TEST(LogoElements, OutlineIsThreeSegmentsInTheCurrentColourAndWidth) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    load_box_view(-2.0, 2.0, -2.0, 2.0, 2.0);
    glColor3d(0.25, 0.5, 0.75);
    glLineWidth(7.0f);
    const auto primitives = capture_feedback(draw_logo_lines);

    const double expected[3][2][2] = {{{0, 1}, {1, 1}}, {{0, 1}, {0.5, 1.5}}, {{0.5, 1.5}, {1, 1}}};
    ASSERT_EQ(primitives.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(primitives[s].kind, static_cast<GLenum>(GL_LINE_TOKEN)) << "segment " << s;
        for (int e = 0; e < 2; ++e) {
            const FeedbackVertex& v = primitives[s].vertices[e];
            EXPECT_NEAR(v.x, expected[s][e][0], 1e-4) << "segment " << s << " end " << e;
            EXPECT_NEAR(v.y, expected[s][e][1], 1e-4) << "segment " << s << " end " << e;
            EXPECT_NEAR(v.z, 0.0, 1e-4) << "segment " << s << " end " << e;
            // The shape takes whatever colour was current.
            EXPECT_NEAR(v.r, 0.25, 1e-3);
            EXPECT_NEAR(v.g, 0.5, 1e-3);
            EXPECT_NEAR(v.b, 0.75, 1e-3);
        }
    }
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 7.0f);
}

// 300 x 200 tells a floating-point aspect (half-height 2/3) from an integer one (1).
TEST(LogoElements, QuadIsTwoUnitsWideWithTheImagesProportions) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const QuadCase cases[] = {{64, 64, 1.0}, {400, 100, 0.25}, {300, 200, 2.0 / 3.0}};
    for (const QuadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = write_two_band_png(c.width, c.height);
        ASSERT_FALSE(path.empty()) << SDL_GetError();
        std::string error;
        const TextureInfo logo_tex = loadImage(path.c_str(), error);
        std::remove(path.c_str());
        ASSERT_NE(logo_tex.texture, 0u) << error;
        EXPECT_EQ(logo_tex.width, c.width);
        EXPECT_EQ(logo_tex.height, c.height);
        glColor4d(0.2, 0.3, 0.4, 0.5);

        const auto vertices = logo_quad_vertices(logo_tex);
        ASSERT_FALSE(vertices.empty());
        // Every corner the GL received is one of the four, with its texture coordinate; all four come.
        const double corners[4][4] = {{-1, -c.half_height, 0, 0},
                                      {1, -c.half_height, 1, 0},
                                      {1, c.half_height, 1, 1},
                                      {-1, c.half_height, 0, 1}};
        bool seen[4] = {};
        for (const TexturedVertex& v : vertices) {
            int match = -1;
            for (int k = 0; k < 4; ++k) {
                if (std::fabs(v.x - corners[k][0]) < 1e-3 && std::fabs(v.y - corners[k][1]) < 1e-3) match = k;
            }
            ASSERT_GE(match, 0) << "vertex at (" << v.x << ", " << v.y << ")";
            seen[match] = true;
            EXPECT_NEAR(v.s, corners[match][2], 1e-5) << "corner " << match;
            EXPECT_NEAR(v.t, corners[match][3], 1e-5) << "corner " << match;
            EXPECT_NEAR(v.r, 1.0, 1e-5);
            EXPECT_NEAR(v.g, 1.0, 1e-5);
            EXPECT_NEAR(v.b, 1.0, 1e-5);
            EXPECT_NEAR(v.a, 1.0, 1e-5);
        }
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(seen[k]) << "corner " << k << " missing";
        glDeleteTextures(1, &logo_tex.texture);
    }
}

// Drawn for real: the file's upper half shows above the quad's centre, the texture is the logo's,
// and texture 0 is bound afterwards, so untextured shapes drawn next stay untextured.
TEST(LogoElements, PictureIsUprightAndTextureZeroIsBoundAfterwards) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const std::string path = write_two_band_png(64, 32);
    ASSERT_FALSE(path.empty()) << SDL_GetError();
    std::string error;
    const TextureInfo logo_tex = loadImage(path.c_str(), error);
    std::remove(path.c_str());
    ASSERT_NE(logo_tex.texture, 0u) << error;

    glViewport(0, 0, 1920, 1080);
    load_box_view(-2.0, 2.0, -2.0, 2.0, 2.0);  // one unit is 480 px across, 270 px up
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, 0);
    draw_logo(logo_tex);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);

    // The quad spans x in [-1, 1] and y in [-0.5, 0.5]: pixels 480..1440 and 405..675.
    const RgbaImage frame = read_back_buffer();
    const Rgba upper = pixel_at(frame, 960, 600);
    const Rgba lower = pixel_at(frame, 960, 480);
    const Rgba above = pixel_at(frame, 960, 720);
    EXPECT_GT(upper.r, 240);
    EXPECT_LT(upper.b, 15);
    EXPECT_GT(lower.b, 240);
    EXPECT_LT(lower.r, 15);
    EXPECT_EQ(above.r + above.g + above.b, 0);

    // A white shape drawn next comes out white, not tinted by the logo's texels.
    glColor3d(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2d(-1.9, 1.5);
    glVertex2d(-1.5, 1.5);
    glVertex2d(-1.5, 1.9);
    glVertex2d(-1.9, 1.9);
    glEnd();
    const Rgba next = pixel_at(read_back_buffer(), 100, 1000);
    EXPECT_EQ(next.r, 255);
    EXPECT_EQ(next.g, 255);
    EXPECT_EQ(next.b, 255);
}

TEST(LogoElements, LoadImageFailureNamesTheFile) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    std::string error;
    const TextureInfo missing = loadImage("/nonexistent/zuno-missing-logo.png", error);
    EXPECT_EQ(missing.texture, 0u);
    EXPECT_NE(error.find("/nonexistent/zuno-missing-logo.png"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}
