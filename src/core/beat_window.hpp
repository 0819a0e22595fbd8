#pragma once
// A stretch of the music's beats (100 per minute, 600 ms each, bpm_sync included), read either on
// the rounded beat (ties to even) or on the raw beat. The timeline's rows (scenes/timeline.hpp)
// are made of these.
#include <limits>

#include "core/types.hpp"

enum class BeatScale {
    rounded,  // the rounded beat (ties to even) against whole-number bounds
    raw,      // current_beat itself
};

// A window from `first` (always included) to `last` (included or not).
struct BeatWindow {
    BeatScale scale = BeatScale::raw;
    double first = 0.0;
    double last = 0.0;
    bool last_included = true;
};

inline constexpr double beyond_the_end = std::numeric_limits<double>::infinity();

// Whether the window holds for the frame's beat.
bool in_window(const BeatWindow& window, const BeatState& beat);

// How far the frame's beat is through the window, from 0 at its first edge towards 1 at its
// last: on the raw beat even for a rounded window, which spans its whole beats (rounded 26 to 56
// is 31 beats from 26 on). 0 for a window with no end.
double window_progress(const BeatWindow& window, const BeatState& beat);
