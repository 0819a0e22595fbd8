#include "app/fast_forward.hpp"

void step_to_beat(LoopState&, const Assets&, double) {}
