/*
 * Turns the boot texts into images and draws them for three timeline rows. image_tape_texts fills
 * the TextImages that the draw functions later read through the frame's assets, so it has to
 * succeed before those rows are drawn. The status line comes with its own blue quad, while the
 * legend and the cards are text alone and lie over whatever was painted before them.
 */
#include "scenes/tape_boot.hpp"

#include <array>

#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "scenes/scene_frame.hpp"
#include "text/text_image.hpp"

void draw_fake_vhs(double posx, double posy, double posz, const RgbaImage& text) {
    // The tape_stop row names this same rectangle as what it covers, and rows before it are drawn
    // only around that. The quad must therefore stay opaque and unmoved; a caller that translated
    // it would uncover an area left undrawn.
    const ModelRect& quad = tape_screen_quad;
    glColor3d(0.0, 0.0, 0.88);
    glBegin(GL_QUADS);
    glVertex3d(quad.x0, quad.y0, 0.0);
    glVertex3d(quad.x1, quad.y0, 0.0);
    glVertex3d(quad.x1, quad.y1, 0.0);
    glVertex3d(quad.x0, quad.y1, 0.0);
    glEnd();
    draw_rgba_image(text, posx, posy, posz);
}

void draw_fake_vhs_playtext(double posx, double posy, double posz, const RgbaImage& text) {
    draw_rgba_image(text, posx, posy, posz);
}

// The rounded beat is the index: 0 gives "LOAD", 5 the star in the fifth cell, 9 the star back in
// the first, and 10 sends it out again.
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

std::string image_tape_texts(TTF_Font* face, TextImages& out) {
    // The same face and size serve the tape screen and the cards.
    auto image = [&](const std::string& text, RgbaImage& to) {
        // Width 0 counts as failure. The caller then returns at once, and images made before it
        // stay in out.
        to = render_text_image(face, text, TextMode::boxed);
        return to.width > 0;
    };
    for (std::size_t k = 0; k < out.tape_status.size(); ++k) {
        if (!image(tape_status_line(static_cast<long>(k)), out.tape_status[k])) return TTF_GetError();
    }
    if (!image(play_legend_text, out.play_legend)) return TTF_GetError();
    // k indexes both arrays, so title_cards may not hold more entries than title_card_texts.
    for (std::size_t k = 0; k < out.title_cards.size(); ++k) {
        if (!image(title_card_texts[k], out.title_cards[k])) return TTF_GetError();
    }
    return {};
}

void draw_tape_screen(const SceneFrame& frame) {
    const auto line = static_cast<std::size_t>(rounded_beat(frame.run.beat));
    const TextImages& text = frame.assets.text;
    if (line >= text.tape_status.size()) return;  // the row's window keeps it inside
    glPushMatrix();
    draw_fake_vhs(-3.54, -1.2, 0.0, text.tape_status[line]);
    glPopMatrix();
}

void draw_play_legend(const SceneFrame& frame) {
    glPushMatrix();
    draw_fake_vhs_playtext(-3.54, 1.2, 0.0, frame.assets.text.play_legend);
    glPopMatrix();
}

void draw_title_cards(const SceneFrame& frame) {
    const TextImages& text = frame.assets.text;
    glPushMatrix();
    draw_fake_vhs_playtext(-1.4, 0.2, 0.0, text.title_cards[0]);
    draw_fake_vhs_playtext(-2.6, 0.0, 0.0, text.title_cards[1]);
    glPopMatrix();
}
