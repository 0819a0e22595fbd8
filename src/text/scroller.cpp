#include "text/scroller.hpp"

#include "app/beat_clock.hpp"

const ScrollerMessages scroll_text = {"", "", "", ""};
const ScrollerMessages scroll_text2 = {"", "", "", ""};

ScrollerTrack make_lower_track() { return ScrollerTrack{&scroll_text, 0, 0, -9.94, 1.0, -8.5}; }
ScrollerTrack make_upper_track() { return ScrollerTrack{&scroll_text2, 0, 0, -9.94, 4.68, -8.5}; }

int draw_scroller(double, double, double, const std::string&, int) { return 1; }

void draw_scroller_track(ScrollerTrack&) {}

void advance_scrollers(ScrollerTrack& lower, ScrollerTrack& upper, const BeatState& beat) {
    if (rounded_beat(beat) >= 58) {
        lower.offset += 5;
        upper.offset += 5;
    }
}
