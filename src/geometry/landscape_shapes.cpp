#include "geometry/landscape_shapes.hpp"

void draw_floor() {}
void draw_sunset() {}
void draw_mountains_back() {}
void draw_mountains_front() {}
