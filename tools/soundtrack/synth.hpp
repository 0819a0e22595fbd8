#pragma once
// Building blocks of the soundtrack: the tempo grid, oscillators, a filter, the instruments that
// add one note each into a bus, and the effects that run over whole buses.
#include <cstdint>
#include <vector>

constexpr int sample_rate = 44100;
constexpr long beat_samples = 26460;             // 600 ms: 100 beats per minute, an exact sample count
constexpr long step_samples = beat_samples / 4;  // a sixteenth note, also exact
constexpr int song_beats = 360;
constexpr long song_samples = song_beats * beat_samples + sample_rate / 2;  // half a second of silence after beat 360
constexpr double pi = 3.14159265358979323846;

// Start sample of a sixteenth step; step 4 N is beat N.
constexpr long step_at(long step) { return step * step_samples; }

struct Bus {
    std::vector<float> left, right;
};
Bus make_bus();
void mix_into(Bus& out, const Bus& in, double gain);

// Deterministic noise: every note seeds its own generator from its start, so that the result does
// not depend on the order in which notes are added.
struct Rng {
    std::uint64_t state;
};
Rng rng_for(long start, std::uint64_t salt);
double noise(Rng& rng);  // uniform in [-1, 1)

// Trapezoidal state-variable filter: stable under fast cutoff sweeps.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
};
struct SvfOut {
    double low, band, high;
};
SvfOut svf_step(Svf& f, double in, double cutoff, double resonance);

double midi_hz(double note);
double saw_wave(double phase, double dt);                  // band-limited, phase in [0, 1)
double pulse_wave(double phase, double dt, double width);  // band-limited

// A value per sample over the whole song (filter cutoffs, wobble depth, levels).
using Curve = std::vector<float>;
// Curve that moves between (beat, value) points; exponential between positive values when `exponential`.
struct Point {
    double beat, value;
};
Curve make_curve(const std::vector<Point>& points, bool exponential);

// Instruments. `start` and `length` are in samples; notes are MIDI numbers (69 = 440 Hz).
void play_kick(Bus& bus, long start, double gain, double brightness);
void play_snare(Bus& bus, long start, double gain, double tune);
void play_clap(Bus& bus, long start, double gain);
// A gated reverb's room for the backbeat's snare: it holds for `hold` seconds, then stops.
void play_gated_room(Bus& bus, long start, double gain, double hold);
void play_hat(Bus& bus, long start, double gain, double decay, double pan);
// `ring` is the decay of the crash's long tail in seconds (0.9 for the groove's crashes).
void play_crash(Bus& bus, long start, double gain, double ring = 0.9);
// A cymbal played backwards: it swells from nothing and stops dead at `end`, leading into a cut.
void play_reverse_cymbal(Bus& bus, long end, long length, double gain);
// A wooden click (rim or block) at `hz`, for the second groove's percussion.
void play_rim(Bus& bus, long start, double gain, double hz, double pan);
void play_tom(Bus& bus, long start, double gain, double hz, double pan, double decay);
void play_riser(Bus& bus, long start, long length, double gain);
void play_bass(Bus& bus, long start, long length, double note, double gain, double cutoff);
void play_pluck(Bus& bus, long start, long length, double note, double gain, double cutoff, double pan);
void play_pad(Bus& bus, long start, long length, double note, double gain, const Curve& cutoff, const Curve& wobble);
void play_lead(Bus& bus, long start, long length, double note, double from_note, double gain, double brightness,
               double pan);
void play_boom(Bus& bus, long start, long length, double from_hz, double to_hz, double gain, double drive);
void play_impact(Bus& bus, long start, double gain);
// A wall of detuned saws whose filter falls from wide open: the chord stab of a big hit.
void play_stab(Bus& bus, long start, long length, double note, double gain, double pan);
// A square-wave lead with a slowly turning pulse width: the second groove's answering voice.
void play_square_lead(Bus& bus, long start, long length, double note, double gain, double pan);
void play_bell(Bus& bus, long start, double note, double gain, double pan);
void add_hiss(Bus& bus, const Curve& level);

// Effects over whole buses.
void ping_pong(const Bus& in, Bus& out, long delay, double feedback, double damping_hz, double wet);
void reverb(const Bus& in, Bus& out, double feedback, double damping, double wet);
// A stereo chorus: two copies of the input on slowly swept delays (about 9 to 17 ms, the sides
// swept in opposite phase), added into `out` at the level `wet` gives at each sample.
void chorus(const Bus& in, Bus& out, const Curve& wet);
// Gain per sample that dips at each kick and recovers before the next beat.
Curve duck_curve(const std::vector<long>& kicks, double depth, double recovery_seconds);
void apply_duck(Bus& bus, const Curve& duck, double amount);
void apply_gain(Bus& bus, const Curve& gain);
// The tape slowing to a standstill between samples `start` and `end`, as a deck stopped in play
// does: speed and pitch fall together, its speed down as a square from 1 to 0; nothing after it.
void tape_stop(Bus& bus, long start, long end);
// Soft clipping: tanh(drive x) / drive, so small signals pass unchanged and peaks are rounded off.
void saturate(Bus& bus, double drive);
void highpass(Bus& bus, double cutoff);
// Makes everything below `cutoff` mono, leaving the width above it.
void mono_below(Bus& bus, double cutoff);
// Adds `gain` times the bus high-passed at `cutoff`: a lift of the top octave.
void add_air(Bus& bus, double cutoff, double gain);
// Feed-forward bus compressor; returns the mean gain reduction in dB.
double compress(Bus& bus, double threshold_db, double ratio, double attack_s, double release_s, double makeup_db);
// Look-ahead limiter on the inter-sample peak estimate; returns the deepest gain reduction (<= 1).
double limit(Bus& bus, double ceiling);
double true_peak(const Bus& bus);
