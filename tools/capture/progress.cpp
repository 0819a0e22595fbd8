/*
 * Turns a count of finished frames into a throttled status line. A sample is recorded before the
 * throttle applies, so calls it silences still feed the rate.
 */
#include "progress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/report.hpp"

namespace {

std::string clock_text(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

void Progress::show(long done, bool last, long ahead) {
    if (quiet) return;
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    // The rate counts from the first frame finished: before it, an encoder fills its look-ahead.
    if (done > 0 && (samples.empty() || samples.back().second != done)) samples.emplace_back(now, done);
    while (samples.size() > 2 && now - samples[1].first >= window_s) samples.pop_front();
    if (!last && now - last_shown < (terminal ? 0.25 : 5.0)) return;
    last_shown = now;
    std::string rate = "-- fps", left = "time left: measuring";
    // Measured to now, not to the newest sample, so a stall lowers the rate. With samples at 0, 10
    // and 35 s and now at 40, the first has been dropped and the span is 30 s.
    const double span = samples.empty() ? 0.0 : now - samples.front().first;
    const long frames = samples.empty() ? 0 : done - samples.front().second;
    if (span >= first_estimate_s && frames > 0) {
        const double fps = frames / span;
        rate = fixed_decimals(fps, 1) + " fps";
        // With total 1000, done 300 and ahead 50 at 10 fps, 650 / 10 = 65 s shows as 1:05 left.
        left = clock_text(static_cast<double>(std::max(0L, total - done - ahead)) / fps) + " left";
    }
    if (last) {
        // The closing line averages over the whole run.
        if (done > 0 && now > 0) rate = fixed_decimals(done / now, 1) + " fps";
        left = "done in " + clock_text(now);
    }
    std::cerr << (terminal ? "\r" : "") << "frames " << done << "/" << total << "  " << rate << "  " << left
              << (terminal && !last ? "   " : "\n") << std::flush;
}
