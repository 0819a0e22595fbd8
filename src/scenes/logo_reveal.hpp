#pragma once
#include "core/types.hpp"

// Switches blending on (it then stays on: LastingSwitches) and draws the white quad.
void draw_flashscreen(double alpha);

void draw_logo_reveal(const BeatState& beat);  // the logo_reveal row

// The frame step's part, no GL: in every frame of the flash row the alpha falls by 0.1 while it
// is not below zero, so the flash plays at most once per run.
void fade_flash(double& flash_screen, const BeatState& beat);
// The flash row's drawing, with the alpha the frame step has left.
void draw_flash(const BeatState& beat, double flash_screen);
