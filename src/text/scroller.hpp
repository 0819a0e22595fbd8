#pragma once
#include <array>
#include <string>

#include "core/types.hpp"

using ScrollerMessages = std::array<std::string, 4>;

extern const ScrollerMessages scroll_text;   // lower track
extern const ScrollerMessages scroll_text2;  // upper track

struct ScrollerTrack {
    const ScrollerMessages* messages = nullptr;
    int index = 0;   // current message (scroll_txtnum / scroll_txtnum2)
    int offset = 0;  // pixels cut from the left of the message (txt_scroll / txt_scroll2)
    double tx = 0.0, ty = 0.0, tz = 0.0;  // translation of the track
};

ScrollerTrack make_lower_track();  // scroll_text at (-9.94, 1.0, -8.5)
ScrollerTrack make_upper_track();  // scroll_text2 at (-9.94, 4.68, -8.5)

// Alpha test reference of the scrollers: glyph pixels of coverage 128/255 and more pass, 127 and
// less are cut away. It sits just below one half because drivers that compare in 8 bits
// (llvmpipe) round 0.5 up to 128 and would then cut coverage 128 as well.
constexpr float scroller_alpha_ref = 0.499f;

// Draws textString from column scroll_value on; 0 once the message has run out, else 1.
int draw_scroller(double posx, double posy, double posz, const std::string& textString, int scroll_value);

// Draws one track under its translation and moves it to the next message when the current one ends.
void draw_scroller_track(ScrollerTrack& track);

// From rounded beat 58 on both offsets move 5 pixels per frame.
void advance_scrollers(ScrollerTrack& lower, ScrollerTrack& upper, const BeatState& beat);
