#pragma once
#include <string>

#include "core/types.hpp"

void draw_fake_vhs(double posx, double posy, double posz, const std::string& textString);
void draw_fake_vhs_playtext(double posx, double posy, double posz, const std::string& textString);

// Status line of the boot screen for a rounded beat; empty outside 0..10.
std::string tape_status_line(long rounded);

void draw_tape_boot(const BeatState& beat);    // rounded 0..10
void draw_title_cards(const BeatState& beat);  // rounded 10..25
