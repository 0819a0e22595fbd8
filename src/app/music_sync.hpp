#pragma once
// The picture's clock kept with the music. They start together and normally stay so; when the
// process is stopped and continued (Ctrl+Z, fg), or the sound falls behind, the clock's
// ticks run on while the music's own position (Mix_GetMusicPosition) does not. Each frame the loop
// hands both over; once they have drifted apart by clearly more than the mixer's buffer, the
// clock's zero is moved so that the picture is back with the music. Jumps made with S are the
// viewer's and are kept.
#include <deque>
#include <utility>

// Drift the clock is left alone within: more than the decoder's steps (a 2048-frame buffer is
// 46 ms) and their jitter.
inline constexpr double music_drift_limit_ms = 100.0;
// How long a stretch of frames each judgement looks at: the decoder's position moves in steps,
// and the earliest-looking sample of a stretch is the truest.
inline constexpr double music_sync_window_ms = 500.0;

struct MusicSync {
    // Music's zero less the clock's as start-up sets them: the clock's zero is bpm_sync (60 ms)
    // before the music starts.
    double designed_ms = 60.0;
    bool has_reference = false;
    // The same as first measured. The decoder reads ahead of what is heard, which makes it a little
    // less than designed_ms; more than designed_ms means the process was stopped before the
    // first look, and designed_ms is taken.
    double reference_ms = 0.0;
    double skipped_ms = 0.0;    // what S has taken off the clock's zero since
    std::deque<std::pair<double, double>> samples;  // (ticks, music's zero less the clock's)
};

// One frame's look: `ticks` now, the music's position in seconds, the clock's zero as the frame
// left it. Returns how much to add to the clock's zero: 0 unless the two have drifted apart by
// more than music_drift_limit_ms over a whole window.
double music_clock_correction(MusicSync& sync, double ticks, double music_position_s, double ts_start);
