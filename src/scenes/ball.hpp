#pragma once
#include "core/types.hpp"

// Unit sphere, poles on y, 10 x 20 red-and-white checker cells as one GL_QUADS batch;
// switches the depth test on around itself only.
void draw_amiga_bol();
struct SceneFrame;
// The ball row: moves it left to right across its window.
void draw_ball(const SceneFrame& frame);
