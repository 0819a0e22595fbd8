#pragma once
// The capture's progress line.
#include <chrono>
#include <deque>
#include <utility>

#include "encoder.hpp"

// One progress line on stderr: rewritten in place on a terminal, every few seconds otherwise.
// The rate is that of the frames finished (encoded into the video, or written) over the last half
// minute, from the first one finished, so the time left follows what the machine does now; it is
// shown once there are a few seconds to go by.
struct Progress {
    long total = 0;
    bool quiet = false;
    bool terminal = stderr_is_terminal();
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    std::deque<std::pair<double, long>> samples;  // (seconds since start, frames done)
    double last_shown = -1e9;

    static constexpr double window_s = 30.0;
    static constexpr double first_estimate_s = 3.0;

    // `ahead`: frames beyond `done` already in the works (taken in by the encoder), which leave
    // less to do than `done` alone says.
    void show(long done, bool last = false, long ahead = 0);
};
