#include "scenes/landscape.hpp"

void advance_floor(double& field_scroll) {
    if (field_scroll >= -10.0)
        field_scroll = -20.0;
    else
        field_scroll += 0.05;
}

void draw_landscape(const BeatState&, double, ScrollerTrack&, ScrollerTrack&) {}
