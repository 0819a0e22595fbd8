#pragma once
#include "core/types.hpp"

// The white quad at this alpha, blended (the flash row switches blending on for good).
void draw_flashscreen(double alpha);

struct SceneFrame;
// The logo_reveal row: raises the outline and turns it upright over the row's progress.
void draw_logo_reveal(const SceneFrame& frame);
// The flash row: the white quad at the alpha the frame step has left.
void draw_flash(const SceneFrame& frame);

// The frame step's part in every frame of the flash row, no GL: the alpha falls by 0.1 while it
// is not below zero, so the flash plays at most once per run.
void fade_flash(double& flash_screen);
