#include "scenes/tape_boot.hpp"

void draw_fake_vhs(double, double, double, const std::string&) {}
void draw_fake_vhs_playtext(double, double, double, const std::string&) {}
std::string tape_status_line(long) { return {}; }
void draw_tape_boot(const BeatState&) {}
void draw_title_cards(const BeatState&) {}
