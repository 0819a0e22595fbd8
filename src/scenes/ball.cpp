#include "scenes/ball.hpp"

void draw_amiga_bol() {}
void draw_ball(const BeatState&) {}
