// The landscape: its shapes as the GL receives them, the scene's window, drawing order, placement
// and beat pulse, the floor's rolling counter, and the GL state a frame leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame_loop.hpp"
#include "core/gl.hpp"
#include "geometry/landscape_shapes.hpp"
#include "scenes/landscape.hpp"
#include "support/feedback.hpp"
#include "support/harness.hpp"

namespace {

struct Point {
    double x, y;
};
struct Colour {
    double r, g, b;
};

bool near_colour(const FeedbackVertex& v, Colour c, double tolerance = 1e-5) {
    return std::fabs(v.r - c.r) < tolerance && std::fabs(v.g - c.g) < tolerance && std::fabs(v.b - c.b) < tolerance;
}

bool at(const FeedbackVertex& v, double x, double y, double z = 0.0, double tolerance = 1e-4) {
    return std::fabs(v.x - x) < tolerance && std::fabs(v.y - y) < tolerance && std::fabs(v.z - z) < tolerance;
}

// The primitive stream as runs of kinds, e.g. "L100 T2 L1": L lines, T triangles, P pixel blocks.
std::string kind_runs(const std::vector<FeedbackPrimitive>& primitives) {
    std::string out;
    char last = 0;
    int run = 0;
    auto flush = [&] {
        if (run == 0) return;
        if (!out.empty()) out += ' ';
        out += last + std::to_string(run);
    };
    for (const auto& p : primitives) {
        const char kind = p.kind == GL_LINE_TOKEN ? 'L' : p.kind == GL_POLYGON_TOKEN ? 'T' : p.kind == GL_DRAW_PIXEL_TOKEN ? 'P' : '?';
        if (kind != last) {
            flush();
            last = kind;
            run = 0;
        }
        ++run;
    }
    flush();
    return out;
}

// Large enough for the whole floor (it reaches 40 units towards the viewer), no perspective.
void load_landscape_box() { load_box_view(-50.0, 70.0, -34.0, 34.0, 100.0); }

std::vector<FeedbackPrimitive> capture_landscape(const BeatState& beat, double field_scroll) {
    LoopState state;
    state.beat = beat;
    state.field_scroll = field_scroll;
    glBindTexture(GL_TEXTURE_2D, 0);
    glPushMatrix();
    load_landscape_box();
    auto primitives = capture_feedback([&] { draw_cue(Cue::landscape, state); });
    glPopMatrix();
    return primitives;
}

}  // namespace

TEST(LandscapeShapes, FloorIsOneHundredSegmentsOfAGridInTheCurrentColour) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glBindTexture(GL_TEXTURE_2D, 0);
    glLineWidth(1.0f);
    glColor3d(0.25, 0.5, 0.75);
    glPushMatrix();
    load_box_view(-10.0, 110.0, -10.0, 60.0, 10.0);
    const auto primitives = capture_feedback(draw_floor);
    glPopMatrix();

    ASSERT_EQ(primitives.size(), 100u);
    ASSERT_EQ(of_kind(primitives, GL_LINE_TOKEN).size(), 100u) << "200 vertices, all in lines";
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const auto& along_y = primitives[2 * i].vertices;
        const auto& along_x = primitives[2 * i + 1].vertices;
        EXPECT_TRUE(at(along_y[0], i, 0.0) && at(along_y[1], i, 50.0)) << "line along y at x = i, 50 long";
        EXPECT_TRUE(at(along_x[0], 0.0, i) && at(along_x[1], 100.0, i)) << "line along x at y = i, 100 long";
        for (const auto* line : {&along_y, &along_x})
            for (const auto& v : *line) EXPECT_TRUE(near_colour(v, {0.25, 0.5, 0.75})) << "the floor sets no colour";
    }
    GLfloat width = 0, colour[4];
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(width, 4.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
}

TEST(LandscapeShapes, SkyAndMountainsHaveTheirVerticesColoursAndOutlines) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Vertex {
        double x, y;
        Colour colour;
    };
    struct Mountain {
        std::vector<Vertex> strip;  // in strip order
        Point foot0, peak, foot1;   // outline: foot0 to peak, peak to foot1
    };
    const Colour deep{0, 0.32, 0.52}, light{0, 0.49, 0.82}, peak{0.6, 0.4, 0.7};
    struct Case {
        const char* name;
        void (*draw)();
        std::vector<Mountain> mountains;
    };
    const Case cases[] = {
        {"rear",
         draw_mountains_back,
         {{{{-1.0, 0.405, deep}, {-2.0, 1.4, peak}, {-3.68, 0.405, deep}}, {-1.0, 0.405}, {-2.0, 1.4}, {-3.68, 0.405}},
          {{{-5.2, 0.405, deep}, {-3.4, 0.405, deep}, {-3.2, 1.2, peak}, {-2.0, 0.405, peak}},
           {-5.2, 0.405}, {-3.2, 1.2}, {-2.0, 0.405}},
          {{{1.0, 0.405, deep}, {2.0, 1.2, peak}, {3.68, 0.405, peak}}, {1.0, 0.405}, {2.0, 1.2}, {3.68, 0.405}},
          {{{2.0, 0.405, light}, {3.2, 1.4, peak}, {4.68, 0.405, deep}}, {2.0, 0.405}, {3.2, 1.4}, {4.68, 0.405}}}},
        {"front",
         draw_mountains_front,
         {{{{-1.8, 0.405, light}, {-2.8, 1.2, peak}, {-3.78, 0.405, deep}}, {-1.8, 0.405}, {-2.8, 1.2}, {-3.78, 0.405}},
          {{{1.6, 0.405, deep}, {2.6, 1.1, peak}, {3.88, 0.405, deep}}, {1.6, 0.405}, {2.6, 1.1}, {3.88, 0.405}}}},
    };
    auto has_vertex = [](const FeedbackPrimitive& t, const Vertex& v) {
        for (const auto& got : t.vertices)
            if (at(got, v.x, v.y) && near_colour(got, v.colour)) return true;
        return false;
    };
    glBindTexture(GL_TEXTURE_2D, 0);
    glPushMatrix();
    load_box_view(-6.0, 6.0, -1.0, 3.0, 10.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto primitives = capture_feedback(c.draw);
        std::size_t k = 0;
        for (const Mountain& m : c.mountains) {
            // A strip of n vertices is n - 2 triangles, each of three consecutive strip vertices.
            for (std::size_t t = 0; t + 2 < m.strip.size(); ++t, ++k) {
                ASSERT_LT(k, primitives.size());
                ASSERT_EQ(primitives[k].kind, static_cast<GLenum>(GL_POLYGON_TOKEN)) << "primitive " << k;
                for (std::size_t s = t; s < t + 3; ++s)
                    EXPECT_TRUE(has_vertex(primitives[k], m.strip[s])) << "strip vertex " << s << " at x = " << m.strip[s].x;
            }
            for (const auto& [from, to] : {std::pair{m.foot0, m.peak}, std::pair{m.peak, m.foot1}}) {
                ASSERT_LT(k, primitives.size());
                const auto& line = primitives[k++];
                ASSERT_EQ(line.kind, static_cast<GLenum>(GL_LINE_TOKEN));
                EXPECT_TRUE(at(line.vertices[0], from.x, from.y) && at(line.vertices[1], to.x, to.y))
                    << "outline from (" << from.x << ", " << from.y << ")";
                for (const auto& v : line.vertices) EXPECT_TRUE(near_colour(v, {0.87, 0.0, 0.87}));
            }
        }
        EXPECT_EQ(k, primitives.size()) << "nothing else drawn";
    }

    // The sky: one quad, black along the horizon at 0.4, blue along its top at 2.2.
    const auto sky = capture_feedback(draw_sunset);
    glPopMatrix();
    ASSERT_EQ(kind_runs(sky), "T2");
    const Vertex corners[] = {{4, 0.4, {0, 0, 0}}, {-4, 0.4, {0, 0, 0}}, {-4, 2.2, {0.13, 0.3, 0.9}}, {4, 2.2, {0.13, 0.3, 0.9}}};
    for (const Vertex& v : corners)
        EXPECT_TRUE(has_vertex(sky[0], v) || has_vertex(sky[1], v)) << "sky corner (" << v.x << ", " << v.y << ")";
    for (const auto& t : sky)
        for (const auto& v : t.vertices) EXPECT_NEAR(v.z, 0.0, 1e-4);
}

// The scene's window on the raw beat, its drawing order, and the pulse of floor and outline.
TEST(Landscape, WindowOrderAndPulseOnTheRawBeat) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Case {
        double beat;
        bool drawn;
        double green;  // of the floor and the logo outline
    };
    const Case cases[] = {
        {57.19, false, 0}, {57.2, true, 0.0},  {87.99, true, 0.0},   {88.0, true, 1.0},   {88.5, true, 0.5},
        {217.0, true, 1.0}, {217.01, true, 0.0}, {280.0, true, 1.0}, {329.0, true, 1.0}, {329.01, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        const auto primitives = capture_landscape(beat_at(c.beat), -15.0);
        if (!c.drawn) {
            EXPECT_TRUE(primitives.empty());
            continue;
        }
        // Floor, sky, horizon, four rear mountains (strip then outline), both scrollers, two front
        // mountains, the three outline segments of the logo and the logo's quad.
        EXPECT_EQ(kind_runs(primitives), "L100 T2 L1 T1 L2 T2 L2 T1 L2 T1 L2 P2 T1 L2 T1 L5 T2");
        const auto lines = of_kind(primitives, GL_LINE_TOKEN);
        ASSERT_EQ(lines.size(), 116u);
        const Colour pulse{0.87, c.green, 0.87};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Colour expected = i < 100 ? pulse : i == 100 ? Colour{1, 0, 1} : i < 113 ? Colour{0.87, 0, 0.87} : pulse;
            for (const auto& v : lines[i].vertices)
                EXPECT_TRUE(near_colour(v, expected)) << "line " << i << " green " << v.g;
        }
        EXPECT_TRUE(at(lines[100].vertices[0], 3.7, 0.4) && at(lines[100].vertices[1], -3.7, 0.4)) << "horizon";
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 16.0f);
    }
}

// The floor tipped 100 degrees about x and slid by field_scroll; outline and logo at their places.
TEST(Landscape, FloorOutlineAndLogoPlacement) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const double c100 = std::cos(100.0 * M_PI / 180.0), s100 = std::sin(100.0 * M_PI / 180.0);
    for (const double field_scroll : {-20.0, -12.5, -9.999999999999858}) {
        SCOPED_TRACE(field_scroll);
        const auto primitives = capture_landscape(beat_at(100.25), field_scroll);
        const auto lines = of_kind(primitives, GL_LINE_TOKEN);
        ASSERT_EQ(lines.size(), 116u);
        auto placed = [&](const FeedbackVertex& v, double x, double y) {
            const double ty = y + field_scroll;
            return at(v, x - 40.0, ty * c100, ty * s100, 1e-3);
        };
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(placed(lines[2 * i].vertices[0], i, 0) && placed(lines[2 * i].vertices[1], i, 50))
                << "line along y " << i << " at (" << lines[2 * i].vertices[0].x << ", " << lines[2 * i].vertices[0].y
                << ", " << lines[2 * i].vertices[0].z << ")";
            EXPECT_TRUE(placed(lines[2 * i + 1].vertices[0], 0, i) && placed(lines[2 * i + 1].vertices[1], 100, i))
                << "line along x " << i;
        }
        // The outline's base from (-0.5, 0.64) to (0.5, 0.64), apex 0.5 above, 0.8 towards the viewer.
        const Point outline[3][2] = {{{-0.5, 0.64}, {0.5, 0.64}}, {{-0.5, 0.64}, {0.0, 1.14}}, {{0.0, 1.14}, {0.5, 0.64}}};
        for (int s = 0; s < 3; ++s) {
            const auto& line = lines[113 + s].vertices;
            EXPECT_TRUE(at(line[0], outline[s][0].x, outline[s][0].y, 0.8) && at(line[1], outline[s][1].x, outline[s][1].y, 0.8))
                << "outline segment " << s << " from (" << line[0].x << ", " << line[0].y << ", " << line[0].z << ")";
        }
        // The logo's quad centred on (0, 1, 0), two units wide, not moved by the outline's translation.
        const auto& last = primitives.back().vertices;
        const auto& before = primitives[primitives.size() - 2].vertices;
        double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
        for (const auto* t : {&last, &before}) {
            for (const auto& v : *t) {
                min_x = std::min(min_x, v.x);
                max_x = std::max(max_x, v.x);
                min_y = std::min(min_y, v.y);
                max_y = std::max(max_y, v.y);
                EXPECT_NEAR(v.z, 0.0, 1e-3);
            }
        }
        EXPECT_NEAR(min_x, -1.0, 1e-3);
        EXPECT_NEAR(max_x, 1.0, 1e-3);
        EXPECT_NEAR((min_y + max_y) / 2, 1.0, 1e-3);
    }
}

// Depth off and a line width of 4 for everything up to the outline: the horizon is 4 pixels tall.
TEST(Landscape, HorizonLineIsFourPixelsOfPlainMagenta) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    LoopState state = state_at(70.0);
    state.field_scroll = -15.0;
    glBindTexture(GL_TEXTURE_2D, 0);
    glLineWidth(9.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_cue(Cue::landscape, state);
    const RgbaImage image = read_back_buffer();
    // Columns clear of mountains, logo and outline; 0.8 and -0.8 units from the centre at z = 0.
    for (const int x : {960 - 208, 960 + 208}) {
        SCOPED_TRACE(x);
        int magenta = 0, lowest = 1080, highest = -1;
        for (int y = 540; y < 760; ++y) {
            const Rgba p = pixel_at(image, x, y);
            if (p.r == 255 && p.g == 0 && p.b == 255) {
                ++magenta;
                lowest = std::min(lowest, y);
                highest = std::max(highest, y);
            }
        }
        EXPECT_EQ(magenta, 4);
        EXPECT_EQ(highest - lowest, 3) << "one unbroken line";
        // At z = 0 a unit is 540 / 2.0711 pixels, so height 0.4 lies near row 644.
        EXPECT_NEAR((lowest + highest) / 2.0, 540 + 0.4 * 540 / 2.0711, 2.0);
        // Sky above it: black at the horizon turning blue upwards; floor lines below it.
        const Rgba sky = pixel_at(image, x, highest + 200);
        EXPECT_GT(sky.b, sky.r);
        EXPECT_GT(sky.b, 60);
    }
}

TEST(FloorAdvance, CyclesEvery201Frames) {
    double field_scroll = -20.0;
    for (int frame = 0; frame < 200; ++frame) advance_floor(field_scroll);
    EXPECT_EQ(field_scroll, -9.999999999999858);
    advance_floor(field_scroll);
    EXPECT_EQ(field_scroll, -20.0) << "the 201st frame wraps";
    advance_floor(field_scroll);
    EXPECT_EQ(field_scroll, -19.95);

    struct Case {
        double before, after;
    };
    for (const Case c : {Case{-10.0, -20.0}, Case{-5.0, -20.0}, Case{-10.000001, -9.950001}, Case{-25.0, -24.95}}) {
        double value = c.before;
        advance_floor(value);
        EXPECT_DOUBLE_EQ(value, c.after) << "from " << c.before;
    }
}

// Whole frames through the frame step: the floor rolls in every frame, the ball leaves the depth
// test off, the outline leaves width 16 and blending is on only once the flash has run.
TEST(LandscapeFrame, StateAfterFrames) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Case {
        std::vector<double> beats;
        double field_scroll;
        bool landscape, blend;
    };
    const Case cases[] = {
        {{1.0}, -19.95, false, false},
        {{150.0}, -19.95, true, false},
        {{57.0, 230.0}, -19.9, true, true},
    };
    std::uint32_t ticks = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beats.back());
        h.state.field_scroll = -20.0;
        for (const double beat : c.beats) {
            ticks += 20;
            set_clock(h.state, ticks, beat);
            ASSERT_EQ(run_frame(h.state, h.assets, ticks, {}), FrameOutcome::running);
        }
        EXPECT_DOUBLE_EQ(h.state.field_scroll, c.field_scroll) << "0.05 per frame, whatever the beat";
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        if (c.landscape) {
            GLfloat width = 0;
            glGetFloatv(GL_LINE_WIDTH, &width);
            EXPECT_EQ(width, 16.0f);
        }
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blend);
        if (c.blend) {
            GLint source = 0, destination = 0;
            glGetIntegerv(GL_BLEND_SRC_RGB, &source);
            glGetIntegerv(GL_BLEND_DST_RGB, &destination);
            EXPECT_EQ(source, GL_SRC_ALPHA);
            EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
        }
    }
}
