/*
 * Runs start-up on first request into one shared Harness, and builds beat values, loop states and
 * clock offsets from a raw beat, so a cue can be drawn without running the frame loop.
 */
#include "support/harness.hpp"

#include <cstdlib>

#include "core/beat_clock.hpp"
#include "core/gl.hpp"

Harness& started_intro() {
    static Harness* harness = [] {
        // The final 0 keeps a driver already set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        auto* h = new Harness;
        h->error = start_up(h->app, h->state, h->assets);
        return h;
    }();
    return *harness;
}

BeatState beat_at(double current_beat) {
    BeatState beat = compute_beat_state((current_beat + bpm_sync) * 60000.0 / bpm);
    // Keep the beat itself exact rather than what the millisecond round trip gives.
    beat.current_beat = current_beat;
    // The casts drop the fraction: beat 5.25 gives interbeat 0.25, interbeat2 0.625 and
    // rvr_interbeat 0.75.
    beat.interbeat = current_beat - static_cast<double>(static_cast<long long>(current_beat));
    beat.interbeat2 = current_beat / 2.0 - static_cast<double>(static_cast<long long>(current_beat / 2.0));
    beat.rvr_interbeat = 1.0 - beat.interbeat;
    // Comes last so that it receives the exact fields set above.
    return with_rule_values(beat);
}

LoopState state_at(double current_beat) {
    LoopState state;
    state.beat = beat_at(current_beat);
    return state;
}

bool draw_cue(Cue cue, const LoopState& state) { return draw_row(timeline_row(cue), state, started_intro().assets); }

void set_clock(LoopState& state, std::uint32_t ticks, double current_beat) {
    state.ts_start = static_cast<double>(ticks) - (current_beat + bpm_sync) * 60000.0 / bpm;
}

Rgba pixel_at(const RgbaImage& image, int x, int y) {
    // x and y must lie inside the image: at width 10, pixel (3, 2) starts at byte 92.
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}
