/*
 * Images the two closing status lines and draws the one for the current beat on the boot screen's
 * blue quad, through draw_fake_vhs.
 */
#include "scenes/tape_stop.hpp"

#include "core/gl.hpp"
#include "scenes/scene_frame.hpp"
#include "scenes/tape_boot.hpp"
#include "text/text_image.hpp"

std::string image_tape_stop_texts(TTF_Font* face, TextImages& out) {
    for (std::size_t k = 0; k < out.tape_stop.size(); ++k) {
        out.tape_stop[k] = render_text_image(face, tape_stop_texts[k], TextMode::boxed);
        if (out.tape_stop[k].width == 0) return TTF_GetError();
    }
    return {};
}

int tape_stop_line(double beat) { return beat < tape_eject_beat ? 0 : 1; }

void draw_tape_stop(const SceneFrame& frame) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glPushMatrix();
    // Where the boot screen has its status line.
    draw_fake_vhs(-3.54, -1.2, 0.0, frame.assets.text.tape_stop[static_cast<std::size_t>(tape_stop_line(frame.run.beat.current_beat))]);
    glPopMatrix();
}
