#pragma once
#include "core/types.hpp"

void draw_amiga_bol();
void draw_ball(const BeatState& beat);  // raw 217.0 up to 280.0
