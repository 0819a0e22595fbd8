#pragma once
// The score of "Sunrise": which instrument plays what, and when, over the intro's 360 beats.
#include <vector>

#include "synth.hpp"

// One bus per instrument group, so that each gets its own effects and ducking in the mix.
struct Stems {
    Bus kick, drums, bass, arp, pad, lead, bells, fx;
    Bus backbeat;  // the grooves' snare and its gated room: driven harder than the other drums
    Bus hits;  // the big hits on the picture's cuts: saturated and mixed after the bus compressor
    std::vector<long> kicks;  // start of every kick and breakdown thud, for the sidechain ducking
};

Stems compose();
