/*
 * Holds frames to a time grid: the caller waits as long as pacing_wait_ms says, then passes the
 * actual start to note_frame_start, which places the next frame.
 */
#include "app/frame_pacing.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>

double pacing_clock_ms() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

double pacing_wait_ms(const FramePacer& pacer, double now_ms) {
    const double wait = pacer.next_ms - pacer.early_ms - now_ms;
    return wait > 0.0 ? wait : 0.0;
}

void note_frame_start(FramePacer& pacer, double now_ms) {
    // The first frame opens the grid.
    if (!std::isfinite(pacer.next_ms)) {
        pacer.next_ms = now_ms + paced_frame_ms;
        return;
    }
    const double on_the_grid = pacer.next_ms + paced_frame_ms;
    // With the desktop's slack of 0.5, a frame due at 100 that starts at 110 puts the next at
    // 126.17, not 116.67.
    pacer.next_ms = std::clamp(on_the_grid, now_ms + paced_frame_ms - pacer.slack_ms, now_ms + paced_frame_ms);
}

int swap_interval_for(int refresh_hz) {
    if (refresh_hz >= 2 * paced_rate && refresh_hz % paced_rate == 0) return refresh_hz / paced_rate;
    return 1;
}
