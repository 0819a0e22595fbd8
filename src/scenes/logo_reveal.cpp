#include "scenes/logo_reveal.hpp"

#include "core/gl.hpp"
#include "geometry/logo.hpp"
#include "scenes/scene_frame.hpp"

void draw_flashscreen(double alpha) {
    // Blended: the flash row switches blending on (LastingSwitches), and it stays on.
    glBegin(GL_QUADS);
    glColor4d(1.0, 1.0, 1.0, alpha);
    glVertex3d(-3.68, -2.0, 0.0);
    glVertex3d(3.68, -2.0, 0.0);
    glVertex3d(3.68, 2.0, 0.0);
    glVertex3d(-3.68, 2.0, 0.0);
    glEnd();
}

void draw_logo_reveal(const SceneFrame& frame) {
    glBindTexture(GL_TEXTURE_2D, 0);
    const double scene_interp = 1.0 - frame.progress;
    glPushMatrix();
    glColor3d(1.0, 1.0, 1.0);
    glLineWidth(4.0f);
    // Rises from y = -4.36 towards the landscape's 0.64 while flipping upright about its base:
    // the inner translation puts the base (y = 1) on the rotation axis.
    glTranslated(-0.5, -scene_interp * 5.0 - 0.36 + 1.0, 0.8);
    glRotated(scene_interp * 180.0, 1.0, 0.0, 0.0);
    glTranslated(0.0, -1.0, 0.0);
    draw_logo_lines();
    glPopMatrix();
}

void fade_flash(double& flash_screen) {
    // Once below zero the value stays: the flash plays at most once per run.
    if (flash_screen >= 0.0) flash_screen -= 0.1;
}

void draw_flash(const SceneFrame& frame) {
    // Faded out, the quad would change no pixel (blended at alpha 0, or discarded by the alpha
    // test) and still cost a full-screen draw.
    if (frame.run.flash_screen <= 0.0) return;
    glPushMatrix();
    draw_flashscreen(frame.run.flash_screen);
    glPopMatrix();
}
