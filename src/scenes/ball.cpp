/*
 * Builds a checkered sphere from quads and carries it across the window. draw_ball turns the
 * frame's progress and beat into a model matrix, then hands draw_amiga_bol to draw_opaque, so the
 * sphere is drawn with blending and the alpha test off. Pushing and popping the matrix keeps the
 * ball's placement from reaching whatever is drawn next.
 */
#include "scenes/ball.hpp"

#include <cmath>

#include "core/gl.hpp"
#include "scenes/opaque.hpp"
#include "scenes/scene_frame.hpp"

void draw_amiga_bol() {
    const double pi = 3.14159;
    const int rows = 10;
    const int cols = 20;
    const double twopi = 2.0 * pi;
    const double delta_lat = pi / rows;
    const double delta_long = twopi / cols;

    // The only geometry drawn with depth: it sorts the ball's own faces, nothing else wrote depth.
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    for (int i = 0; i < rows; ++i) {
        const double h0 = std::cos(i * delta_lat);
        const double h1 = std::cos((i + 1.0) * delta_lat);
        const double r0 = std::sin(i * delta_lat);
        const double r1 = std::sin((i + 1.0) * delta_lat);
        for (int j = 0; j < cols; ++j) {
            const double x0 = std::cos(j * delta_long);
            const double x1 = std::cos((j + 1.0) * delta_long);
            const double y0 = std::sin(j * delta_long);
            const double y1 = std::sin((j + 1.0) * delta_long);
            // cols is even, so the pattern also alternates across the seam: in row 0 the last
            // column, 19, is red and meets white column 0.
            if ((i + j) % 2 == 0)
                glColor3d(1.0, 1.0, 1.0);
            else
                glColor3d(1.0, 0.0, 0.0);
            // At i = 0 the radius r0 is 0, so the first two corners coincide at the pole and the
            // quad shrinks to a triangle.
            glVertex3d(r0 * x0, h0, r0 * y0);
            glVertex3d(r0 * x1, h0, r0 * y1);
            glVertex3d(r1 * x1, h1, r1 * y1);
            glVertex3d(r1 * x0, h1, r1 * y0);
        }
    }
    glEnd();
    glDisable(GL_DEPTH_TEST);
}

void draw_ball(const SceneFrame& frame) {
    const BeatState& beat = frame.run.beat;
    const double scene_interp = frame.progress;
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
    // Left to right across the window, bouncing once every two beats.
    glTranslated((scene_interp * 2.0 - 1.0) * 5.0, std::fabs(1.5 * std::sin(beat.interbeat2 * 3.14)) - 1.0, 0.0);
    glScaled(0.5, 0.5, 0.5);
    glRotated(16.0, 1.0, 0.0, 1.0);
    // Acts on the vertices before the tilt above, so the ball spins about its own leaning axis,
    // one full turn in 11.25 beats.
    glRotated(beat.current_beat * 32.0, 0.0, 1.0, 0.0);
    draw_opaque(draw_amiga_bol);
    glPopMatrix();
}
