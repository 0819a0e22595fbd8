#pragma once
// Before the logo's outline rises into view, the tape shows what an earlier recording left on it:
// a faint ghost of the logo over the black, fading in as the cards go and out as the outline
// comes up. Drawn opaque from the logo's copy over black (on_black), so it needs no blending; no
// row draws under it, so its black margins need not be drawn (draw_image_quad).
#include "core/types.hpp"

// How bright the ghost is at raw beat `beat`: 0 at the row's first edge (25.5), up to 0.34 by
// 27.5, down again from 39 to 0 at 44.5.
double tape_ghost_level(double beat);

// The ghost quad: 0.6 of the picture wide, centred, the logo's proportions, in grey at `level`.
void draw_logo_ghost(const TextureInfo& ghost, double level);

struct SceneFrame;
// The tape_ghost row: the ghost at the frame's level.
void draw_tape_ghost(const SceneFrame& frame);
