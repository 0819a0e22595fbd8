#include "text/scroller.hpp"

#include <algorithm>

#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "text/text_image.hpp"

namespace {

// Leading spaces carry each message in from beyond the right edge of the screen.
std::string lead(int spaces, const char* text) { return std::string(static_cast<std::size_t>(spaces), ' ') + text; }

// The picture is this wide; a valid raster position lies inside it, so image columns past this
// many land beyond its right edge and the GL would only clip them.
constexpr int window_width = capture_width;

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

ScrollerTrack make_lower_track() { return ScrollerTrack{&scroll_text, 0, 0, -9.94, 1.0, -8.5, false}; }
ScrollerTrack make_upper_track() { return ScrollerTrack{&scroll_text2, 0, 0, -9.94, 4.68, -8.5, false}; }

std::string image_messages(TTF_Font* face, const ScrollerMessages& messages, MessageImages& out) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        int height = 0;
        if (TTF_SizeUTF8(face, messages[i].c_str(), &out.width[i], &height) != 0) return TTF_GetError();
        out.image[i] = render_text_coverage(face, messages[i]);
        if (out.image[i].width == 0 && !messages[i].empty()) return TTF_GetError();
    }
    return {};
}

void advance_scrollers(ScrollerTrack& lower, ScrollerTrack& upper) {
    lower.offset += 5;
    upper.offset += 5;
}

void step_scroller_track(ScrollerTrack& track, const std::array<int, 4>& widths) {
    track.ran_out = track.offset >= widths[static_cast<std::size_t>(track.index)];
    if (!track.ran_out) return;
    track.offset = 0;
    const int last = static_cast<int>(widths.size()) - 1;
    track.index = track.index < last ? track.index + 1 : 0;
}

int draw_scroller(double posx, double posy, double posz, const CoverageImage& text, int scroll_value) {
    // Hard-edged glyphs through the alpha test, which the landscape row switches on for good.
    glRasterPos3d(posx, 0.04, posz);
    if (scroll_value >= text.width) return 0;

    // The text moves by cutting columns off its left; the remainder is drawn from a fixed point,
    // straight out of the kept image: the GL skips the cut columns and rows itself.
    const int first_column = std::max(scroll_value, 0);
    const int top_rows_cut = std::clamp(static_cast<int>(posy), 0, text.height);
    const int columns = std::min(text.width - first_column, window_width);
    const int rows = text.height - top_rows_cut;  // rows run bottom-up: the top ones are the last
    if (columns > 0 && rows > 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, text.width);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, first_column);
        // Alpha alone comes in with red, green and blue 0: the biases make them 1, white.
        for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS}) glPixelTransferf(bias, 1.0f);
        glDrawPixels(columns, rows, GL_ALPHA, GL_UNSIGNED_BYTE, text.alpha.data());
        for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS}) glPixelTransferf(bias, 0.0f);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    return 1;
}

void draw_scroller_track(const ScrollerTrack& track, const MessageImages& images) {
    static const CoverageImage nothing;
    glPushMatrix();
    glTranslated(track.tx, track.ty, track.tz);
    draw_scroller(0.0, 0.6, 0.0, track.ran_out ? nothing : images.image[static_cast<std::size_t>(track.index)],
                  track.offset);
    glPopMatrix();
}
