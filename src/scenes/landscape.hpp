#pragma once
#include "core/types.hpp"
#include "text/scroller.hpp"

// Runs in every frame: the floor rolls towards the viewer and wraps from -10 back to -20.
void advance_floor(double& field_scroll);

// The logo as the landscape holds it above the horizon: the outline, 16 wide in the pulse colour
// (green channel = flash_beat), and the image over it.
void draw_landscape_logo(double flash_beat);

// Raw beat 57.2 and later.
void draw_landscape(const BeatState& beat, double field_scroll, ScrollerTrack& lower, ScrollerTrack& upper);
