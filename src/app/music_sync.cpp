#include "app/music_sync.hpp"

#include <algorithm>
#include <cmath>

double music_clock_correction(MusicSync& sync, double ticks, double music_position_s, double ts_start) {
    if (!std::isfinite(music_position_s) || music_position_s < 0.0) return 0.0;
    // Where music time 0 lies on the ticks, against the clock's zero without the viewer's jumps.
    const double offset = (ticks - music_position_s * 1000.0) - (ts_start + sync.skipped_ms);
    sync.samples.emplace_back(ticks, offset);
    // A window holds at least three frames and spans at least music_sync_window_ms.
    while (sync.samples.size() > 3 && ticks - sync.samples[1].first >= music_sync_window_ms) sync.samples.pop_front();
    if (sync.samples.size() < 3 || ticks - sync.samples.front().first < music_sync_window_ms) return 0.0;
    // The decoder's position stands still between its steps, which only makes the offset look
    // larger: the smallest of the window is the measure.
    double least = sync.samples.front().second;
    for (const auto& sample : sync.samples) least = std::min(least, sample.second);
    if (!sync.has_reference) {
        sync.has_reference = true;
        sync.reference_ms = std::min(least, sync.designed_ms);
    }
    const double drift = least - sync.reference_ms;
    if (std::abs(drift) <= music_drift_limit_ms) return 0.0;
    sync.samples.clear();
    return drift;
}
