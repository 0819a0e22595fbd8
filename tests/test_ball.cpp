// The checkered ball: its sphere as the GL receives it, its window and path on the raw beat,
// its spin, and the depth test that sorts its faces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/gl.hpp"
#include "scenes/ball.hpp"
#include "support/feedback.hpp"
#include "support/harness.hpp"

namespace {

struct Quad {
    FeedbackVertex corner[4];
    bool red;
};

bool same_point(const FeedbackVertex& a, const FeedbackVertex& b, double tolerance = 1e-4) {
    return distance(a, b) < tolerance;
}

bool is_red(const FeedbackVertex& v) { return v.r > 0.99 && v.g < 0.01 && v.b < 0.01; }
bool is_white(const FeedbackVertex& v) { return v.r > 0.99 && v.g > 0.99 && v.b > 0.99; }

// Puts the two triangles that the GL makes of each quad back together: they share two corners.
std::vector<Quad> quads_from(const std::vector<FeedbackPrimitive>& triangles) {
    std::vector<Quad> quads;
    for (std::size_t k = 0; k + 1 < triangles.size(); k += 2) {
        const auto& a = triangles[k].vertices;
        const auto& b = triangles[k + 1].vertices;
        EXPECT_EQ(a.size(), 3u);
        EXPECT_EQ(b.size(), 3u);
        if (a.size() != 3 || b.size() != 3) return {};
        int shared = 0;
        const FeedbackVertex* fourth = &b[1];
        for (const auto& v : b) {
            const bool in_a = same_point(v, a[0]) || same_point(v, a[1]) || same_point(v, a[2]);
            shared += in_a ? 1 : 0;
            if (!in_a) fourth = &v;
        }
        EXPECT_GE(shared, 2) << "triangles " << k << " and " << k + 1 << " are not the halves of one quad";
        EXPECT_EQ(is_red(a[0]), is_red(b[0]));
        quads.push_back({{a[0], a[1], a[2], *fourth}, is_red(a[0])});
    }
    return quads;
}

// Distinct corners two quads have in common (a polar quad has its two pole corners on one point).
std::vector<FeedbackVertex> shared_corners(const Quad& p, const Quad& q) {
    std::vector<FeedbackVertex> shared;
    for (const auto& a : p.corner) {
        for (const auto& b : q.corner) {
            if (!same_point(a, b)) continue;
            bool known = false;
            for (const auto& s : shared) known = known || same_point(s, a);
            if (!known) shared.push_back(a);
        }
    }
    return shared;
}

FeedbackVertex centre_of(const std::vector<FeedbackPrimitive>& primitives) {
    FeedbackVertex c{};
    int n = 0;
    for (const auto& p : primitives) {
        for (const auto& v : p.vertices) {
            c.x += v.x;
            c.y += v.y;
            c.z += v.z;
            ++n;
        }
    }
    if (n > 0) {
        c.x /= n;
        c.y /= n;
        c.z /= n;
    }
    return c;
}

// Everything the ball could reach, without perspective, so that nothing is clipped.
void load_ball_box() { load_box_view(-8.0, 8.0, -4.5, 4.5, 10.0); }

}  // namespace

TEST(AmigaBol, TwoHundredCheckerQuadsOnTheUnitSphereWithEveryNeighbourDifferent) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glBindTexture(GL_TEXTURE_2D, 0);
    glPushMatrix();
    load_box_view(-2.0 * 16.0 / 9.0, 2.0 * 16.0 / 9.0, -2.0, 2.0, 10.0);
    glEnable(GL_DEPTH_TEST);  // the ball switches it off again whatever it found
    const auto primitives = capture_feedback(draw_amiga_bol);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glPopMatrix();

    ASSERT_EQ(primitives.size(), 400u) << "200 quads reach the GL as 400 triangles";
    ASSERT_EQ(of_kind(primitives, GL_POLYGON_TOKEN).size(), 400u);
    const std::vector<Quad> quads = quads_from(primitives);
    ASSERT_EQ(quads.size(), 200u);

    int red = 0;
    bool north = false, south = false;
    for (const Quad& q : quads) {
        red += q.red ? 1 : 0;
        for (const auto& v : q.corner) {
            EXPECT_TRUE(q.red ? is_red(v) : is_white(v)) << "a cell in two colours";
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0, 1e-4);
            north = north || same_point(v, {0.0, 1.0, 0.0, 0, 0, 0, 0});
            south = south || same_point(v, {0.0, -1.0, 0.0, 0, 0, 0, 0});
        }
    }
    EXPECT_EQ(red, 100);
    EXPECT_TRUE(north && south) << "poles on the y axis";

    // Neighbours share an edge: 20 x 10 across longitudes (the seam included), 20 x 9 across latitudes.
    int neighbours = 0, seam = 0, same_colour = 0;
    for (std::size_t a = 0; a < quads.size(); ++a) {
        for (std::size_t b = a + 1; b < quads.size(); ++b) {
            const auto edge = shared_corners(quads[a], quads[b]);
            if (edge.size() < 2) continue;
            ++neighbours;
            same_colour += quads[a].red == quads[b].red ? 1 : 0;
            // The seam between j = 19 and j = 0 is the meridian at longitude 0: z = 0, x > 0.
            bool on_seam = true;
            for (const auto& v : edge) on_seam = on_seam && std::fabs(v.z) < 1e-4 && v.x > -1e-4;
            seam += on_seam ? 1 : 0;
        }
    }
    EXPECT_EQ(neighbours, 380);
    EXPECT_EQ(same_colour, 0) << "neighbouring cells with the same colour";
    EXPECT_EQ(seam, 10) << "cells meeting across the seam at longitude 0";
}

TEST(Ball, WindowAndPathOnTheRawBeat) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Case {
        double beat;
        bool drawn;
        double x, y;  // centre in scene units
    };
    const Case cases[] = {
        {216.99, false, 0, 0},
        {217.0, true, -5.0, 0.49999952439775197},
        {230.25, true, -2.8968253968253963, -0.42625075408598545},
        {248.5, true, 0.0, 0.06023777165804889},
        {279.99, true, 4.9984126984127, -0.9740623123769224},
        {280.0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        glPushMatrix();
        load_ball_box();
        glBindTexture(GL_TEXTURE_2D, 0);
        const auto primitives = capture_feedback([&] { draw_cue(Cue::ball, state_at(c.beat)); });
        GLint depth_of_stack = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_of_stack);
        glPopMatrix();
        EXPECT_EQ(depth_of_stack, 2) << "the ball pops what it pushes";
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        if (!c.drawn) {
            EXPECT_TRUE(primitives.empty());
            continue;
        }
        ASSERT_EQ(primitives.size(), 400u);
        const FeedbackVertex centre = centre_of(primitives);
        EXPECT_NEAR(centre.x, c.x, 1e-3);
        EXPECT_NEAR(centre.y, c.y, 1e-3);
        EXPECT_NEAR(centre.z, 0.0, 1e-3);
        for (const auto& p : primitives)
            for (const auto& v : p.vertices) EXPECT_NEAR(distance(v, centre), 0.5, 1e-3) << "radius 0.5";
        // The north pole, the first corner drawn, is tipped 16 degrees about (1, 0, 1).
        const FeedbackVertex& pole = primitives.front().vertices.front();
        const double s = std::sin(16.0 * M_PI / 180.0) / std::sqrt(2.0), k = std::cos(16.0 * M_PI / 180.0);
        EXPECT_NEAR(pole.x - centre.x, -0.5 * s, 1e-3);
        EXPECT_NEAR(pole.y - centre.y, 0.5 * k, 1e-3);
        EXPECT_NEAR(pole.z - centre.z, 0.5 * s, 1e-3);
    }
}

TEST(Ball, SpinsThirtyTwoDegreesPerBeatAboutItsTippedPole) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    // The angle, about the pole, of a corner on the first latitude ring.
    auto spin_marker = [](double beat, FeedbackVertex& axis) {
        glPushMatrix();
        load_ball_box();
        const auto primitives = capture_feedback([&] { draw_cue(Cue::ball, state_at(beat)); });
        glPopMatrix();
        EXPECT_EQ(primitives.size(), 400u);
        const FeedbackVertex c = centre_of(primitives);
        const FeedbackVertex& pole = primitives.front().vertices[0];
        const FeedbackVertex& mark = primitives.front().vertices[2];
        axis = {(pole.x - c.x) * 2, (pole.y - c.y) * 2, (pole.z - c.z) * 2, 0, 0, 0, 0};
        return FeedbackVertex{(mark.x - c.x) * 2, (mark.y - c.y) * 2, (mark.z - c.z) * 2, 0, 0, 0, 0};
    };
    struct Case {
        double from, to, degrees;  // signed turn about the pole axis
    };
    const Case cases[] = {{230.0, 230.5, 16.0}, {240.0, 241.0, 32.0}, {250.0, 252.0, 64.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        FeedbackVertex axis_a{}, axis_b{};
        const FeedbackVertex a = spin_marker(c.from, axis_a);
        const FeedbackVertex b = spin_marker(c.to, axis_b);
        EXPECT_LT(distance(axis_a, axis_b), 1e-3) << "the spin leaves the pole where it is";
        // Components perpendicular to the axis, then the signed angle from a to b about it.
        auto perpendicular = [&](const FeedbackVertex& v) {
            const double d = v.x * axis_a.x + v.y * axis_a.y + v.z * axis_a.z;
            return FeedbackVertex{v.x - d * axis_a.x, v.y - d * axis_a.y, v.z - d * axis_a.z, 0, 0, 0, 0};
        };
        const FeedbackVertex pa = perpendicular(a), pb = perpendicular(b);
        const double cross_x = pa.y * pb.z - pa.z * pb.y, cross_y = pa.z * pb.x - pa.x * pb.z,
                     cross_z = pa.x * pb.y - pa.y * pb.x;
        const double sine = cross_x * axis_a.x + cross_y * axis_a.y + cross_z * axis_a.z;
        const double cosine = pa.x * pb.x + pa.y * pb.y + pa.z * pb.z;
        EXPECT_NEAR(std::atan2(sine, cosine) * 180.0 / M_PI, c.degrees, 0.05);
    }
}

// With the depth test on, every pixel shows the front-most face; drawn in order without it, the
// rear half painted after the front half would show through.
TEST(Ball, DepthTestShowsTheFrontFacesOnly) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const LoopState state = state_at(250.3);
    const auto triangles = capture_feedback([&] { draw_cue(Cue::ball, state); }, true);
    ASSERT_EQ(triangles.size(), 400u);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_cue(Cue::ball, state);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    const RgbaImage image = read_back_buffer();

    // Depth of triangle t at window point (x, y), or a negative value when it does not cover it.
    auto depth_at = [&](const FeedbackPrimitive& t, double x, double y) {
        const auto& v = t.vertices;
        const double d = (v[1].y - v[2].y) * (v[0].x - v[2].x) + (v[2].x - v[1].x) * (v[0].y - v[2].y);
        if (std::fabs(d) < 1e-9) return -1.0;
        const double l0 = ((v[1].y - v[2].y) * (x - v[2].x) + (v[2].x - v[1].x) * (y - v[2].y)) / d;
        const double l1 = ((v[2].y - v[0].y) * (x - v[2].x) + (v[0].x - v[2].x) * (y - v[2].y)) / d;
        const double l2 = 1.0 - l0 - l1;
        if (l0 < 0 || l1 < 0 || l2 < 0) return -1.0;
        return l0 * v[0].z + l1 * v[1].z + l2 * v[2].z;
    };
    int checked = 0, painter_would_differ = 0;
    for (const auto& t : triangles) {
        const auto& v = t.vertices;
        const double area = std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y)) / 2;
        if (area < 60.0) continue;  // too small for its centre to sit clear of the edges
        const double x = (v[0].x + v[1].x + v[2].x) / 3, y = (v[0].y + v[1].y + v[2].y) / 3;
        const FeedbackPrimitive* front = nullptr;
        const FeedbackPrimitive* last = nullptr;
        double nearest = 2.0;
        for (const auto& other : triangles) {
            const double z = depth_at(other, x, y);
            if (z < 0) continue;
            last = &other;
            if (z < nearest) {
                nearest = z;
                front = &other;
            }
        }
        if (front != &t) continue;  // a rear face: its centre is covered by a nearer one
        ++checked;
        const bool front_red = is_red(front->vertices[0]);
        painter_would_differ += is_red(last->vertices[0]) != front_red ? 1 : 0;
        const Rgba px = pixel_at(image, static_cast<int>(x), static_cast<int>(y));
        EXPECT_EQ(px.g < 128, front_red) << "pixel (" << x << ", " << y << ")";
        EXPECT_GT(px.r, 200);
    }
    EXPECT_GT(checked, 60);
    EXPECT_GT(painter_would_differ, 10) << "the pose does not tell depth-sorted from drawing order";
}
