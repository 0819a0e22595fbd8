#pragma once
#include "core/types.hpp"

void draw_flashscreen(double alpha);

void draw_logo_reveal(const BeatState& beat);                  // rounded 26..56
void draw_flash(const BeatState& beat, double& flash_screen);  // rounded 57..58
