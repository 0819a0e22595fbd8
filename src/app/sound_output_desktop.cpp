// The desktop's sound output: SDL's device thread asks for 46 ms blocks, heard soon after; the
// picture's clock takes that as designed (bpm_sync), so nothing is followed here.
#include "app/sound_output.hpp"

int sound_block_frames() { return 2048; }

void follow_sound_output() {}

double sound_output_lag_ms() { return 0.0; }
