#pragma once

// The landscape's fixed shapes in scene units. None sets a transform; only the floor sets the
// line width (4) and it sets no colour, so it takes whatever colour is current.
void draw_floor();            // grid of 100 GL_LINES segments in its own plane z = 0
void draw_sunset();           // sky quad, black at the horizon (y = 0.4), blue at y = 2.2
void draw_mountains_back();   // rear range, four mountains
void draw_mountains_front();  // front range, two mountains
