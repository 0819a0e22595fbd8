#pragma once
#include <array>
#include <string>

#include <SDL_ttf.h>

#include "core/assets.hpp"
#include "core/types.hpp"

using ScrollerMessages = std::array<std::string, 4>;

extern const ScrollerMessages scroll_text;   // lower track
extern const ScrollerMessages scroll_text2;  // upper track

struct ScrollerTrack {
    const ScrollerMessages* messages = nullptr;
    int index = 0;   // current message
    int offset = 0;  // pixels cut from the left of the message
    double tx = 0.0, ty = 0.0, tz = 0.0;  // translation of the track
    bool ran_out = false;  // the message ran out in this frame: the track shows nothing in it
    bool operator==(const ScrollerTrack&) const = default;
};

ScrollerTrack make_lower_track();  // scroll_text at (-9.94, 1.0, -8.5)
ScrollerTrack make_upper_track();  // scroll_text2 at (-9.94, 4.68, -8.5)

// Alpha test reference of the scrollers: glyph pixels of coverage 128/255 and more pass, 127 and
// less are cut away. It sits just below one half because drivers that compare in 8 bits
// (llvmpipe) round 0.5 up to 128 and would then cut coverage 128 as well.
constexpr float scroller_alpha_ref = 0.499f;

// Images one track's messages with `face` (see-through, their coverage) and measures them with
// the font library.
// Returns an empty string, or the reason it could not.
std::string image_messages(TTF_Font* face, const ScrollerMessages& messages, MessageImages& out);

// The frame step's part, no GL, in every frame of the scroller_advance rule (from rounded beat 58
// on): both offsets move 5 pixels.
void advance_scrollers(ScrollerTrack& lower, ScrollerTrack& upper);

// The frame step's part in every landscape frame, no GL: a message whose offset has reached its
// width has run out; the track then shows nothing in this frame and starts the next message
// (after the last, the first) at offset 0.
void step_scroller_track(ScrollerTrack& track, const std::array<int, 4>& widths);

// Draws an imaged text from column scroll_value on, its lower-left corner at the raster position
// (posx, 0.04, posz); rows are cut from the top by posy truncated. Glyph edges are hard through
// the alpha test, which the landscape row switches on (LastingSwitches); it also drops the
// uncovered pixels, which come out white with alpha 0. Returns 0 once the text has run out, else 1.
int draw_scroller(double posx, double posy, double posz, const CoverageImage& text, int scroll_value);

// Draws one track under its translation; nothing in the frame in which its message ran out.
void draw_scroller_track(const ScrollerTrack& track, const MessageImages& images);
