#pragma once
#include "core/types.hpp"
#include "text/scroller.hpp"

// Runs in every frame: the floor rolls towards the viewer and wraps from -10 back to -20.
void advance_floor(double& field_scroll);

// Raw beat 57.2 and later.
void draw_landscape(const BeatState& beat, double field_scroll, ScrollerTrack& lower, ScrollerTrack& upper);
