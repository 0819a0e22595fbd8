/*
 * Draws the landscape's floor grid, sky and two mountain ranges in immediate mode, from fixed
 * coordinates. Every shape lies flat at z = 0, so depth comes only from the caller's transforms
 * and drawing order. Each mountain is a filled strip followed by its outline, which runs over the
 * fill's slopes. Nothing here restores the colour or line width it sets, so these carry over into
 * whatever is drawn next.
 */
#include "geometry/landscape_shapes.hpp"

#include "core/gl.hpp"

void draw_floor() {
    const int numcolumns = 50;
    const int numrows = 50;
    // Set before glBegin, since GL rejects a width change inside a begin/end pair.
    glLineWidth(4.0f);
    glBegin(GL_LINES);
    // The lines along x run on to 100, well past the last line along y: far past the view's edge.
    for (int i = 0; i < numcolumns; ++i) {
        // The last pass, i = 49, draws x = 49 from y = 0 to 50, then y = 49 from x = 0 to 100.
        glVertex3d(i, 0.0, 0.0);
        glVertex3d(i, numrows, 0.0);
        glVertex3d(0.0, i, 0.0);
        glVertex3d(100.0, i, 0.0);
    }
    glEnd();
}

void draw_sunset() {
    glBegin(GL_QUADS);
    glColor3d(0.0, 0.0, 0.0);
    glVertex3d(4.0, 0.4, 0.0);
    glVertex3d(-4.0, 0.4, 0.0);
    glColor3d(0.13, 0.3, 0.9);
    glVertex3d(-4.0, 2.2, 0.0);
    glVertex3d(4.0, 2.2, 0.0);
    glEnd();
}

// The neon edge of a mountain: its two slopes, from one foot over the peak to the other.
static void draw_mountain_outline(double x_foot0, double x_peak, double y_peak, double x_foot1) {
    glColor3d(0.87, 0.0, 0.87);
    glBegin(GL_LINES);
    glVertex3d(x_foot0, 0.405, 0.0);
    glVertex3d(x_peak, y_peak, 0.0);
    glVertex3d(x_peak, y_peak, 0.0);
    glVertex3d(x_foot1, 0.405, 0.0);
    glEnd();
}

void draw_mountains_back() {
    glBegin(GL_TRIANGLE_STRIP);
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(-1.0, 0.405, 0.0);
    glColor3d(0.6, 0.4, 0.7);
    glVertex3d(-2.0, 1.4, 0.0);
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(-3.68, 0.405, 0.0);
    glEnd();
    draw_mountain_outline(-1.0, -2.0, 1.4, -3.68);

    // The one four-vertex strip: two triangles that make a single mountain from -5.2 to -2.0.
    glBegin(GL_TRIANGLE_STRIP);
    // The feet at -5.2 and -3.4 with the peak at -3.2 make the left triangle; -3.4, the peak and
    // -2.0 the right.
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(-5.2, 0.405, 0.0);
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(-3.4, 0.405, 0.0);
    glColor3d(0.6, 0.4, 0.7);
    glVertex3d(-3.2, 1.2, 0.0);
    glColor3d(0.6, 0.4, 0.7);
    glVertex3d(-2.0, 0.405, 0.0);
    glEnd();
    draw_mountain_outline(-5.2, -3.2, 1.2, -2.0);

    glBegin(GL_TRIANGLE_STRIP);
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(1.0, 0.405, 0.0);
    glColor3d(0.6, 0.4, 0.7);
    glVertex3d(2.0, 1.2, 0.0);
    glColor3d(0.6, 0.4, 0.7);
    glVertex3d(3.68, 0.405, 0.0);
    glEnd();
    draw_mountain_outline(1.0, 2.0, 1.2, 3.68);

    glBegin(GL_TRIANGLE_STRIP);
    // Starts at 2.0, before the previous mountain ends at 3.68: with the depth test off, the later
    // one covers the overlap.
    glColor3d(0.0, 0.49, 0.82);
    glVertex3d(2.0, 0.405, 0.0);
    glColor3d(0.6, 0.4, 0.7);
    glVertex3d(3.2, 1.4, 0.0);
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(4.68, 0.405, 0.0);
    glEnd();
    draw_mountain_outline(2.0, 3.2, 1.4, 4.68);
}

void draw_mountains_front() {
    glBegin(GL_TRIANGLE_STRIP);
    glColor3d(0.0, 0.49, 0.82);
    glVertex3d(-1.8, 0.405, 0.0);
    glColor3d(0.6, 0.4, 0.7);
    glVertex3d(-2.8, 1.2, 0.0);
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(-3.78, 0.405, 0.0);
    glEnd();
    draw_mountain_outline(-1.8, -2.8, 1.2, -3.78);

    glBegin(GL_TRIANGLE_STRIP);
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(1.6, 0.405, 0.0);
    glColor3d(0.6, 0.4, 0.7);
    glVertex3d(2.6, 1.1, 0.0);
    glColor3d(0.0, 0.32, 0.52);
    glVertex3d(3.88, 0.405, 0.0);
    glEnd();
    draw_mountain_outline(1.6, 2.6, 1.1, 3.88);
}
