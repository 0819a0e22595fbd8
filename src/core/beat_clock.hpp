#pragma once
#include <string>
#include <vector>

#include "core/types.hpp"

constexpr double bpm = 100.0;
constexpr double bpm_sync = 0.1;        // beats subtracted from every computed beat (60 ms)
constexpr long end_beat = 360;          // the timeline's sequence_end: the rounded beat reaching it ends the run
constexpr double skip_step_ms = 4000.0; // what S takes off ts_start

// Time values for a moment current_millis after ts_start; the values the timeline's rules give
// (flash_beat, distortion) are left at 0.
BeatState compute_beat_state(double current_millis);

// current_beat rounded to the nearest integer, ties to the even integer.
long rounded_beat(double current_beat);
inline long rounded_beat(const BeatState& beat) { return rounded_beat(beat.current_beat); }

// One double in its shortest round-trip decimal form: "62.0", "59.9", "5e-05".
std::string format_beat(double value);
// "[59.9, 61.56666666666666, 62.0]", or "[]".
std::string format_beat_list(const std::vector<double>& beats);
