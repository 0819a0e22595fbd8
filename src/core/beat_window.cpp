/*
 * Tests a frame's beat against a window and measures progress through it, rounding the beat only
 * for the test of a rounded window.
 */
#include "core/beat_window.hpp"

#include "core/beat_clock.hpp"

bool in_window(const BeatWindow& window, const BeatState& beat) {
    const double b = window.scale == BeatScale::rounded ? static_cast<double>(rounded_beat(beat)) : beat.current_beat;
    if (b < window.first) return false;
    return window.last_included ? b <= window.last : b < window.last;
}

double window_progress(const BeatWindow& window, const BeatState& beat) {
    if (window.last == beyond_the_end) return 0.0;
    // A rounded window's last whole beat runs up to the next one.
    const double end = window.scale == BeatScale::rounded && window.last_included ? window.last + 1.0 : window.last;
    // Rounded 26 to 56 at raw beat 41.5 gives 15.5 / 31 = 0.5.
    return (beat.current_beat - window.first) / (end - window.first);
}
