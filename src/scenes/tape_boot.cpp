#include "scenes/tape_boot.hpp"

#include <array>

#include "app/beat_clock.hpp"
#include "core/gl.hpp"
#include "text/text_image.hpp"

void draw_fake_vhs(double posx, double posy, double posz, const std::string& textString) {
    glColor3d(0.0, 0.0, 0.88);
    glBegin(GL_QUADS);
    glVertex3d(-3.68, -2.0, 0.0);
    glVertex3d(3.68, -2.0, 0.0);
    glVertex3d(3.68, 2.0, 0.0);
    glVertex3d(-3.68, 2.0, 0.0);
    glEnd();
    draw_text_block(font_vcr, textString, TextMode::boxed, posx, posy, posz);
}

// The same face and size as the tape screen's own font, so that one open font serves both.
void draw_fake_vhs_playtext(double posx, double posy, double posz, const std::string& textString) {
    draw_text_block(font_vcr, textString, TextMode::boxed, posx, posy, posz);
}

std::string tape_status_line(long rounded) {
    // The tracking star runs out to the fifth cell and back.
    static const std::array<const char*, 11> lines = {
        "LOAD",
        "TRACKING [*----]", "TRACKING [-*---]", "TRACKING [--*--]", "TRACKING [---*-]", "TRACKING [----*]",
        "TRACKING [---*-]", "TRACKING [--*--]", "TRACKING [-*---]", "TRACKING [*----]", "TRACKING [-*---]",
    };
    if (rounded < 0 || rounded > 10) return {};
    return lines[static_cast<std::size_t>(rounded)];
}

void draw_tape_boot(const BeatState& beat) {
    const long rounded = rounded_beat(beat);
    glPushMatrix();
    if (rounded >= 0 && rounded <= 10) {
        draw_fake_vhs(-3.54, -1.2, 0.0, tape_status_line(rounded));
        if (rounded >= 1 && rounded <= 8) draw_fake_vhs_playtext(-3.54, 1.2, 0.0, "PLAY >");
    }
    glPopMatrix();
}

void draw_title_cards(const BeatState& beat) {
    const long rounded = rounded_beat(beat);
    if (rounded < 10 || rounded > 25) return;
    glPushMatrix();
    draw_fake_vhs_playtext(-1.4, 0.2, 0.0, "ZUNO - TELMOVARA");
    draw_fake_vhs_playtext(-2.6, 0.0, 0.0, "PROUDLY POWERED BY PULSOMAT(TM)(R)");
    glPopMatrix();
}
