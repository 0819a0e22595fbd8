#include "text/scroller.hpp"

#include <SDL.h>

#include "app/beat_clock.hpp"
#include "core/gl.hpp"
#include "text/text_image.hpp"

namespace {

// Leading spaces carry each message in from beyond the right edge of the screen.
std::string lead(int spaces, const char* text) { return std::string(static_cast<std::size_t>(spaces), ' ') + text; }

}  // namespace

const ScrollerMessages scroll_text = {
    lead(140, "ZUNO proudly presents VESK-12: a small intro, made for the VOR2019 party!"),
    lead(140, "Coder's note: this one was released purely for fun. It is the very first program I have ever "
              "written that talks to the GPU, so be kind to the shaders and wobbles!"),
    lead(140, "The soundtrack was made in-house with our own little music generator. Thanks, team!"),
    lead(140, "Big thanks to everyone who helped with the first steps in GPU programming and with the shader "
              "work - without you this tape would still be stuck on LOAD"),
};

// The upper track: greetings in two halves, then two messages of spaces that keep it empty a while.
const ScrollerMessages scroll_text2 = {
    lead(140, "Greetings to Quarkwurst, Teal Ferret, Brass Owl, Parsnip, Octagoose, Fjordbyte, Pixelmoor, "
              "Glimtrout, Wobblecore, Sinebadger, Kettlevox, Llamauve, Subgnome, Velvet Ohm, Marmotix... "),
    lead(140, "...Kumquat, Zinnober, Plotwurm, Fluxmole, Oblongo, Turnipix, Moonwaffle, Dithrax, Plaidwave, "
              "Vectocat, Tinsiren, Marzipux, Yodelbit, Walrusoft, Hexorchard, Gravyx, Paprikoop, Woolox, "
              "Spoonfour, Zebrac, Fennix and Snoozel!"),
    lead(200, ""),
    lead(200, ""),
};

ScrollerTrack make_lower_track() { return ScrollerTrack{&scroll_text, 0, 0, -9.94, 1.0, -8.5}; }
ScrollerTrack make_upper_track() { return ScrollerTrack{&scroll_text2, 0, 0, -9.94, 4.68, -8.5}; }

int draw_scroller(double posx, double posy, double posz, const std::string& textString, int scroll_value) {
    SDL_Surface* surface = render_text_surface(font, textString, TextMode::see_through);
    const int width = surface != nullptr ? surface->w : 0;  // empty text has no image and no width

    glRasterPos3d(posx, 0.04, posz);
    // Hard-edged glyphs; stays on for the rest of the run.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, scroller_alpha_ref);

    if (scroll_value >= width) {
        if (surface != nullptr) SDL_FreeSurface(surface);
        return 0;
    }
    // The text moves by cutting columns off its left; the remainder is drawn from a fixed point.
    const int row = static_cast<int>(posy);
    const RgbaImage visible = crop_to_rgba(surface, scroll_value, row, width - scroll_value, surface->h);
    SDL_FreeSurface(surface);
    if (visible.width > 0 && visible.height > 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(visible.width, visible.height, GL_RGBA, GL_UNSIGNED_BYTE, visible.pixels.data());
    }
    return 1;
}

void draw_scroller_track(ScrollerTrack& track) {
    glPushMatrix();
    glTranslated(track.tx, track.ty, track.tz);
    if (draw_scroller(0.0, 0.6, 0.0, (*track.messages)[track.index], track.offset) == 0) {
        track.offset = 0;
        const int last = static_cast<int>(track.messages->size()) - 1;
        track.index = track.index < last ? track.index + 1 : 0;
    }
    glPopMatrix();
}

void advance_scrollers(ScrollerTrack& lower, ScrollerTrack& upper, const BeatState& beat) {
    if (rounded_beat(beat) >= 58) {
        lower.offset += 5;
        upper.offset += 5;
    }
}
