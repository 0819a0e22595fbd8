#include "scenes/landscape.hpp"

#include "core/gl.hpp"
#include "geometry/landscape_shapes.hpp"
#include "geometry/logo.hpp"
#include "scenes/opaque.hpp"
#include "scenes/scene_frame.hpp"

void advance_floor(double& field_scroll) {
    if (field_scroll >= -10.0)
        field_scroll = -20.0;
    else
        field_scroll += 0.05;
}

void draw_landscape(const SceneFrame& frame) {
    const BeatState& beat = frame.run.beat;
    const TextImages& text = frame.assets.text;
    // The depth test stays off: each item simply overdraws the ones before it, so the scrollers
    // stand between the two mountain ranges and the logo in front of everything. Only the
    // scrollers' letters and the logo's image have edges to blend.
    draw_opaque([&] { draw_landscape_backdrop(beat, frame.run.field_scroll); });

    // Each track pushes, translates and pops on its own.
    draw_scroller_track(frame.run.scroll_lower, text.lower);
    draw_scroller_track(frame.run.scroll_upper, text.upper);

    draw_opaque([&] {
        glPushMatrix();
        draw_mountains_front();
        glPopMatrix();
        draw_landscape_logo_outline(beat.flash_beat);
    });
    draw_landscape_logo_image(frame.assets.logo_tex);
}

void draw_landscape_backdrop(const BeatState& beat, double field_scroll) {
    draw_landscape_floor(beat, field_scroll);
    draw_landscape_sky();
    glPushMatrix();
    draw_mountains_back();
    glPopMatrix();
}

void draw_landscape_floor(const BeatState& beat, double field_scroll) {
    glPushMatrix();
    glColor3d(0.87, 0 + beat.flash_beat, 0.87);
    glRotated(100.0, 200.0, 0.0, 0.0);  // tips the floor's y axis towards the viewer
    glTranslated(-40.0, field_scroll, 0.0);
    draw_floor();
    glPopMatrix();
}

void draw_landscape_sky() {
    glPushMatrix();
    draw_sunset();
    glBegin(GL_LINES);
    glColor3d(1.0, 0.0, 1.0);
    glVertex3d(3.7, 0.4, 0.0);
    glVertex3d(-3.7, 0.4, 0.0);
    glEnd();
    glPopMatrix();
}

void draw_landscape_logo(double flash_beat, const TextureInfo& logo) {
    draw_landscape_logo_outline(flash_beat);
    draw_landscape_logo_image(logo);
}

void draw_landscape_logo_outline(double flash_beat) {
    glPushMatrix();
    glLineWidth(16.0f);
    glTranslated(-0.5, -0.36, 0.8);
    glColor3d(0.87, 0 + flash_beat, 0.87);
    draw_logo_lines();
    glPopMatrix();
}

void draw_landscape_logo_image(const TextureInfo& logo) {
    glPushMatrix();
    glTranslated(0.0, 1.0, 0.0);
    draw_logo(logo);
    glPopMatrix();
}
