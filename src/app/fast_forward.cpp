#include "app/fast_forward.hpp"

#include <cmath>

#include "core/beat_clock.hpp"

double frame_millis(long frame, int fps) { return static_cast<double>(frame) * 1000.0 / fps; }

double millis_for_beat(double beat) {
    double millis = (beat + bpm_sync) * 60000.0 / bpm;
    // The round trip through the clock can land a hair below the beat (57.2 gives 57.199999...).
    while (compute_beat_state(millis).current_beat < beat) millis = std::nextafter(millis, 1e300);
    return millis;
}

std::uint32_t set_fake_clock(LoopState& state, double millis) {
    // ticks - ts_start gives millis exactly: both subtractions are exact in double.
    const double whole = std::floor(millis);
    state.ts_start = whole - millis;
    return static_cast<std::uint32_t>(whole);
}

namespace {

double beat_of_frame(long frame, int fps) { return compute_beat_state(frame_millis(frame, fps)).current_beat; }

}  // namespace

long first_frame_at(double beat, int fps) {
    long n = static_cast<long>(std::ceil(millis_for_beat(beat) * fps / 1000.0));
    if (n < 0) n = 0;
    while (n > 0 && beat_of_frame(n - 1, fps) >= beat) --n;
    while (beat_of_frame(n, fps) < beat) ++n;
    return n;
}

long display_frame_at(long frame, int fps, int display_rate) {
    // Whole numbers: frame * 1000 / fps ms is display frame frame * display_rate / fps.
    return frame * display_rate / fps;
}

long end_frame(int fps) {
    long n = static_cast<long>(std::floor(millis_for_beat(static_cast<double>(end_beat) - 0.5) * fps / 1000.0));
    while (n > 0 && rounded_beat(beat_of_frame(n - 1, fps)) >= end_beat) --n;
    while (rounded_beat(beat_of_frame(n, fps)) < end_beat) ++n;
    return n;
}

bool skip_frames(LoopState& state, const Assets& assets, long from, long to, int fps) {
    if (to <= from) return true;
    for (long n = from; n + 1 < to; ++n) {
        const std::uint32_t ticks = set_fake_clock(state, frame_millis(n, fps));
        if (update_frame(state, assets, ticks, {}) != FrameOutcome::running) return false;
    }
    // The last frame before `to` drawn whole, so that texture bindings and units are as a full
    // run leaves them (the lasting switches come from the state anyway).
    const std::uint32_t ticks = set_fake_clock(state, frame_millis(to - 1, fps));
    return run_frame(state, assets, ticks, {}) == FrameOutcome::running;
}

bool skip_to_millis(LoopState& state, const Assets& assets, double millis, int fps) {
    long frames = static_cast<long>(std::ceil(millis * fps / 1000.0));
    if (frames < 0) frames = 0;
    while (frames > 0 && frame_millis(frames - 1, fps) >= millis) --frames;
    while (frame_millis(frames, fps) < millis) ++frames;
    return skip_frames(state, assets, 0, frames, fps);
}

void step_to_beat(LoopState& state, const Assets& assets, double beat) {
    skip_frames(state, assets, 0, first_frame_at(beat, fast_forward_fps), fast_forward_fps);
}
