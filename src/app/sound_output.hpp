#pragma once
// How far the sound output runs behind the mixer, where the platform must say. The desktop's
// device asks for its blocks from a thread of its own and is heard soon after, which bpm_sync
// stands for. The browser asks for them on the page's main thread, between frames, a block at a
// time, and plays each a block after it was asked for: there the block must outlast the longest
// frame, and so is long enough to be heard late.

// The mixer's block, in sample frames.
int sound_block_frames();

// Once the mixer is open on a real device: starts following the blocks the output asks for.
void follow_sound_output();

// Milliseconds from now until a sample the mixer hands over next is heard; the music's position
// less this is what is heard now. 0 where nothing is followed (the desktop, no device, an output
// that has not started).
double sound_output_lag_ms();
