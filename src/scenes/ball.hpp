#pragma once
#include "core/types.hpp"

// Unit sphere, poles on y, 10 x 20 red-and-white checker cells as one GL_QUADS batch;
// switches the depth test on around itself only.
void draw_amiga_bol();
// The ball row (draw_ball, declared with the timeline) moves it left to right across its window.
