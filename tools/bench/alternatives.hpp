#pragma once
#include "app/frame_loop.hpp"
#include "post/tape_pass.hpp"

// Times cheaper ways to draw the same pixels as the landscape's tape pass, scrollers and shapes,
// checks each against the intro's own output, and prints "figure alt.NAME=MS ms identical|DIFFERENT";
// then each of the landscape's parts drawn alone ("figure alt.part.NAME=MS ms"), where its cost goes.
void measure_alternatives(LoopState& state, const Assets& assets, int samples, int fps);
