#include "scenes/logo_reveal.hpp"

void draw_flashscreen(double) {}
void draw_logo_reveal(const BeatState&) {}
void draw_flash(const BeatState&, double&) {}
