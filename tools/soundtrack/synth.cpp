/*
 * Renders a song of fixed length offline, by adding notes sample by sample into stereo buses that
 * span the whole song. Instruments turn a start sample, a length and a pitch into oscillators,
 * noise, filters and envelopes, and add the result to what the bus already holds, so notes can
 * overlap freely. Effects and mastering steps then work over a finished bus, so they must run
 * after the notes they are meant to shape. No state is kept between calls: filters, phases and
 * generators are local, and noise is seeded from the note's position, which makes a render
 * repeatable. Curves carry automation with one value per sample of the song.
 */
#include "synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

// The other functions index buses up to song_samples without checking the vectors' sizes, so a bus
// needs exactly this allocation before anything is played into it.
Bus make_bus() {
    Bus bus;
    bus.left.assign(song_samples, 0.0f);
    bus.right.assign(song_samples, 0.0f);
    return bus;
}

// Adds to what is already there, so several buses can be summed one after another into the same
// output.
void mix_into(Bus& out, const Bus& in, double gain) {
    for (long i = 0; i < song_samples; ++i) {
        out.left[i] += static_cast<float>(in.left[i] * gain);
        out.right[i] += static_cast<float>(in.right[i] * gain);
    }
}

// The same start and salt give the same noise on every render. Each noisy instrument here has its
// own salts, so two that hit on the same sample do not share noise, and stereo ones take one salt
// per side, which keeps left and right unrelated. Using salt + 1 lets salt 0 count too.
Rng rng_for(long start, std::uint64_t salt) {
    Rng rng{static_cast<std::uint64_t>(start) * 0x9E3779B97F4A7C15ull ^ (salt + 1) * 0xD1B54A32D192ED03ull};
    // A xorshift generator that reaches zero stays at zero, which would turn the noise into a
    // constant, so that one state is replaced.
    if (rng.state == 0) rng.state = 0x2545F4914F6CDD1Dull;
    return rng;
}

double noise(Rng& rng) {
    // xorshift64*
    rng.state ^= rng.state >> 12;
    rng.state ^= rng.state << 25;
    rng.state ^= rng.state >> 27;
    // Only the top 53 bits are kept, as many as a double holds exactly. Dividing by 2^52 gives 0
    // up to just below 2, so the result lies in [-1, 1).
    const std::uint64_t bits = (rng.state * 0x2545F4914F6CDD1Dull) >> 11;
    return static_cast<double>(bits) / 4503599627370496.0 - 1.0;  // 2^52
}

// One sample of a state-variable filter with trapezoidal integration, which stays stable while the
// cutoff moves from sample to sample. The two values in `f` are its memory, so each channel and
// each stage in series needs its own Svf, stepped once per sample. `resonance` must not be zero;
// at the cutoff the band output is amplified by that factor.
SvfOut svf_step(Svf& f, double in, double cutoff, double resonance) {
    // tan() runs to infinity at half the sample rate. The clamp stops at 0.45 of the rate, so
    // envelopes may push a cutoff beyond the range without breaking the filter.
    const double g = std::tan(pi * std::clamp(cutoff, 10.0, 0.45 * sample_rate) / sample_rate);
    const double k = 1.0 / resonance;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = in - f.ic2;
    const double v1 = a1 * f.ic1 + a2 * v3;
    const double v2 = f.ic2 + a2 * f.ic1 + a3 * v3;
    f.ic1 = 2.0 * v1 - f.ic1;
    f.ic2 = 2.0 * v2 - f.ic2;
    // Low, band and high come out of the same step, and the high output is what remains of the
    // input once the other two are taken away.
    return {v2, v1, in - k * v1 - v2};
}

// Notes may be fractional, which glides and vibrato rely on. Each 12 steps double the frequency:
// note 69 is 440 Hz and note 33, 36 steps lower, is 440 / 8 = 55 Hz.
double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Polynomial correction of a unit step at phase 0, which removes most of the aliasing of the naive waves.
static double poly_blep(double t, double dt) {
    // `t` is the phase in [0, 1) and `dt` the phase step per sample, so only the sample on either
    // side of the jump is changed. Just after it the correction climbs from -1 to 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Just before the jump the correction climbs from 0 to 1.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The saw drops at the wrap, hence the minus sign. At phase 0 the raw value -1 is corrected by -1
// to 0, the middle of the jump.
double saw_wave(double phase, double dt) { return 2.0 * phase - 1.0 - poly_blep(phase, dt); }

// The wave rises at phase 0 and falls at phase `width`, so it needs two corrections of opposite
// sign. `shifted` is the phase measured from the falling edge: with width 0.3 and phase 0.3 it is
// 1.0, which wraps to 0.
double pulse_wave(double phase, double dt, double width) {
    double shifted = phase + 1.0 - width;
    shifted -= std::floor(shifted);
    return (phase < width ? 1.0 : -1.0) + poly_blep(phase, dt) - poly_blep(shifted, dt);
}

// floor() also brings negative values into range: -0.25 becomes 0.75. The random start phases need
// this, as noise() returns values down to -1.
static double wrap(double phase) { return phase - std::floor(phase); }

// Constant-power panning from -1 (left) to 1 (right). The factor sqrt(2) makes the centre exactly
// 1 on both sides; a hard pan gives 1.41 on one side and 0 on the other.
static void pan_gains(double pan, double& left, double& right) {
    const double angle = (pan + 1.0) * pi / 4.0;
    left = std::cos(angle) * std::sqrt(2.0);
    right = std::sin(angle) * std::sqrt(2.0);
}

// Gain that takes the last 5 ms of a note's `total` samples down to zero, so that no note ends in a click.
static double tail(long i, long total) { return std::min(1.0, static_cast<double>(total - i) / (0.005 * sample_rate)); }

// Samples a note may write from `start` without running past the song.
static long room(long start, long wanted) { return std::max(0L, std::min(wanted, song_samples - start)); }

// `points` must not be empty and must be sorted by beat. The first value holds before the first
// point and the last value after the last one.
Curve make_curve(const std::vector<Point>& points, bool exponential) {
    Curve curve(song_samples, static_cast<float>(points.front().value));
    // Only moves forward, so the whole curve is built in one pass over samples and points.
    std::size_t next = 0;
    for (long i = 0; i < song_samples; ++i) {
        const double beat = static_cast<double>(i) / beat_samples;
        while (next < points.size() && points[next].beat <= beat) ++next;
        double value;
        if (next == 0) {
            value = points.front().value;
        } else if (next == points.size()) {
            value = points.back().value;
        } else {
            const Point& a = points[next - 1];
            const Point& b = points[next];
            // The loop above leaves a.beat <= beat < b.beat, so the divisor is positive even when
            // two points share a beat. Such a pair makes the curve jump to the later point's
            // value.
            const double x = (beat - a.beat) / (b.beat - a.beat);
            // A ratio needs both ends above zero, so a segment that touches zero falls back to a
            // straight line. Halfway from 100 to 400 the exponential form gives 200 and the linear
            // one 250.
            if (exponential && a.value > 0.0 && b.value > 0.0)
                value = a.value * std::pow(b.value / a.value, x);
            else
                value = a.value + (b.value - a.value) * x;
        }
        curve[i] = static_cast<float>(value);
    }
    return curve;
}

// ---------------------------------------------------------------------------------------------
// Drums

void play_kick(Bus& bus, long start, double gain, double brightness) {
    // Tuned to A1 (55 Hz), the key's root: the pitch falls from a knock at a few hundred hertz onto
    // the note within 30 ms, and the body dies out in about a third of a beat, leaving the low end
    // to the bass before the next kick.
    const long length = room(start, static_cast<long>(0.36 * sample_rate));
    Rng rng = rng_for(start, 1);
    Svf click_filter;
    double phase = 0.0;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // The first sample is at 55 + 170 + 320 = 545 Hz. The fast term is nearly gone after 10 ms
        // and leaves the slower one to draw the pitch down.
        const double hz = 55.0 + 170.0 * std::exp(-t / 0.022) + 320.0 * std::exp(-t / 0.0022);
        // The phase is summed step by step because the frequency changes; computing it as hz * t
        // would bend the pitch wrongly during the fall.
        phase += hz / sample_rate;
        const double fade = std::min(1.0, (length - i) / (0.03 * sample_rate));
        // Starting on the crest of the wave gives the kick its hard front edge (softened over 0.3 ms).
        const double edge = std::min(1.0, t / 0.0003);
        // Holds full level for 12 ms before decaying, which gives the hit weight. At 0.36 s the
        // decay has reached about 1%, and `fade` closes the rest.
        const double amp = t < 0.012 ? 1.0 : std::exp(-(t - 0.012) / 0.075);
        // The decay sits inside tanh, so the loud start is saturated and the ring grows cleaner as
        // it dies. Dividing by tanh(1.6) keeps the peak at 1.
        const double body = edge * std::tanh(1.6 * std::cos(2.0 * pi * phase) * amp) / std::tanh(1.6);
        const double click =
            svf_step(click_filter, noise(rng), 3000.0 + 6000.0 * brightness, 0.7).low * std::exp(-t / 0.002);
        // Brightness acts twice on the click, on its cutoff above and on its level here: 0 gives
        // 3000 Hz at 0.2, 1 gives 9000 Hz at 0.6.
        const double s = gain * fade * (0.95 * body + (0.2 + 0.4 * brightness) * click);
        bus.left[start + i] += static_cast<float>(s);
        bus.right[start + i] += static_cast<float>(s);
    }
}

void play_snare(Bus& bus, long start, double gain, double tune) {
    const long length = room(start, static_cast<long>(0.4 * sample_rate));
    Rng rng = rng_for(start, 2);
    Svf hp, bp, top;
    double phase = 0.0;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // The drum's skin starts 30% sharp and settles within a few hundredths of a second: with
        // tune 1 it goes from 240.5 Hz to 185 Hz.
        phase += 185.0 * tune * (1.0 + 0.3 * std::exp(-t / 0.012)) / sample_rate;
        const double tone = std::sin(2.0 * pi * phase) * std::exp(-t / 0.05);
        const double n = noise(rng);
        // Both filters get the same noise value, so they colour one sound instead of layering two.
        // `tune` moves the lower edge but leaves the 5200 Hz band in place.
        const double rattle = svf_step(hp, n, 1400.0 * tune, 0.7).high * 0.7 + svf_step(bp, n, 5200.0, 1.0).band * 0.6;
        const double s = gain * tail(i, length) * (0.55 * tone + svf_step(top, rattle, 10000.0, 0.7).low * std::exp(-t / 0.12));
        bus.left[start + i] += static_cast<float>(s);
        bus.right[start + i] += static_cast<float>(s);
    }
}

// The big room of a 1980s snare, cut by a gate: dense, wide noise with the drum's body in it that
// holds for `hold` seconds and then stops within 25 ms, instead of dying away as a room does.
void play_gated_room(Bus& bus, long start, double gain, double hold) {
    // 25 ms for the gate to close plus the 5 ms that tail() takes. By then the gate is already at
    // zero, so tail() matters only when the end of the song cuts the note short.
    const long length = room(start, static_cast<long>((hold + 0.03) * sample_rate));
    Rng rng_l = rng_for(start, 21), rng_r = rng_for(start, 22);
    Svf body_l, body_r, crack_l, crack_r;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double open = std::min(1.0, t / 0.004) * std::exp(-t / 0.5);
        const double close = t < hold ? 1.0 : std::max(0.0, 1.0 - (t - hold) / 0.025);
        // Squaring `close` makes the gate fall faster at first: halfway through the 25 ms the
        // level is 0.25, not 0.5.
        const double env = gain * open * close * close * tail(i, length);
        const double nl = noise(rng_l), nr = noise(rng_r);
        // The two sides use separate noise and slightly different centre frequencies, which makes
        // the room wide.
        const double l = svf_step(body_l, nl, 760.0, 1.6).band * 1.3 + svf_step(crack_l, nl, 2300.0, 1.2).band * 0.8;
        const double r = svf_step(body_r, nr, 790.0, 1.6).band * 1.3 + svf_step(crack_r, nr, 2200.0, 1.2).band * 0.8;
        bus.left[start + i] += static_cast<float>(env * l);
        bus.right[start + i] += static_cast<float>(env * r);
    }
}

void play_clap(Bus& bus, long start, double gain) {
    const long length = room(start, static_cast<long>(0.45 * sample_rate));
    Rng rng_l = rng_for(start, 3), rng_r = rng_for(start, 4);
    Svf fl, fr;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // Several hands a few milliseconds apart, then the room.
        double env = 0.0;
        // Bursts start at 0, 8.5 and 17 ms, each decaying in 2.5 ms. Taking the maximum instead of
        // the sum keeps the envelope from exceeding 1 where they overlap.
        for (int k = 0; k < 3; ++k)
            if (t >= k * 0.0085) env = std::max(env, std::exp(-(t - k * 0.0085) / 0.0025));
        // The room starts at 26 ms, after the last burst has mostly died, at 0.8 of their level
        // and with a much longer decay.
        if (t >= 0.026) env = std::max(env, 0.8 * std::exp(-(t - 0.026) / 0.1));
        const double l = svf_step(fl, noise(rng_l), 1150.0, 1.4).band;
        const double r = svf_step(fr, noise(rng_r), 1250.0, 1.4).band;
        env *= tail(i, length);
        bus.left[start + i] += static_cast<float>(gain * 1.6 * env * l);
        bus.right[start + i] += static_cast<float>(gain * 1.6 * env * r);
    }
}

// Six detuned square waves and noise above 7 kHz: the metal of an analogue drum machine's hats.
static double metal(double t, Rng& rng) {
    // These are scaled by 1.7 below, giving about 349 to 1360 Hz. The ratios are not harmonic, so
    // the ear hears metal and no pitch.
    static constexpr std::array<double, 6> hz = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double sum = 0.0;
    // The phase comes straight from `t`, so the squares start alike on each hit and a caller can
    // retune all six by scaling `t`.
    for (double f : hz) sum += (wrap(f * 1.7 * t) < 0.5) ? 1.0 : -1.0;
    return sum / 6.0 * 0.6 + noise(rng) * 0.5;
}

void play_hat(Bus& bus, long start, double gain, double decay, double pan) {
    // After six decay times the level is about 0.25%, so the short fade over the last 200 samples
    // has little left to remove.
    const long length = room(start, static_cast<long>((decay * 6.0 + 0.01) * sample_rate));
    Rng rng = rng_for(start, 5);
    Svf hp, hp2;
    double gl, gr;
    pan_gains(pan, gl, gr);
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // Two high-passes in series double the slope, which keeps the squares' low fundamentals
        // out of the hat.
        const double x = svf_step(hp2, svf_step(hp, metal(t, rng), 7200.0, 0.9).high, 6500.0, 0.7).high;
        const double fade = std::min(1.0, (length - i) / 200.0);
        const double s = gain * fade * x * std::exp(-t / decay);
        bus.left[start + i] += static_cast<float>(s * gl);
        bus.right[start + i] += static_cast<float>(s * gr);
    }
}

void play_crash(Bus& bus, long start, double gain, double ring) {
    const long length = room(start, static_cast<long>((0.6 + 2.6 * ring) * sample_rate));
    Rng rng_l = rng_for(start, 6), rng_r = rng_for(start, 7);
    Svf fl, fr, tl, tr;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // A short splash over a long ring: 60% of the level decays in 50 ms, the other 40% at the
        // pace set by `ring`, which must be above zero.
        const double env = 0.6 * std::exp(-t / 0.05) + 0.4 * std::exp(-t / ring);
        const double fade = std::min(1.0, (length - i) / (0.05 * sample_rate));
        // Running the right side's time 1.3% faster raises its squares by about 22 cents, so the
        // two sides beat against each other.
        const double ml = metal(t, rng_l), mr = metal(t * 1.013, rng_r);
        const double l = svf_step(tl, svf_step(fl, ml, 3800.0, 0.8).high, 12000.0, 0.7).low;
        const double r = svf_step(tr, svf_step(fr, mr, 3800.0, 0.8).high, 12000.0, 0.7).low;
        bus.left[start + i] += static_cast<float>(gain * env * fade * l);
        bus.right[start + i] += static_cast<float>(gain * env * fade * r);
    }
}

// Placed by its end, so that the swell stops exactly on a cut. `end` must not exceed song_samples,
// as room() is not applied here. If the swell would begin before the song it is shortened, and
// envelope and sweep are fitted to the new length.
void play_reverse_cymbal(Bus& bus, long end, long length, double gain) {
    const long start = std::max(0L, end - length);
    length = end - start;
    Rng rng_l = rng_for(start, 17), rng_r = rng_for(start, 18);
    Svf fl, fr;
    for (long i = 0; i < length; ++i) {
        // Time left before the cut: the crash's decay read backwards, brightening as it comes.
        const double left = static_cast<double>(length - i) / sample_rate;
        // The decay time is 0.3 of the length, so any swell starts at about 3.6% and rises to full
        // level. The last 40 samples drop to zero to avoid a click.
        const double env = std::exp(-left / (0.3 * length / sample_rate)) * std::min(1.0, (length - i) / 40.0);
        const double t = static_cast<double>(i) / sample_rate;
        const double cutoff = 6000.0 - 3000.0 * left / (static_cast<double>(length) / sample_rate);
        const double l = svf_step(fl, metal(t, rng_l), cutoff, 0.8).high;
        const double r = svf_step(fr, metal(t * 1.013, rng_r), cutoff, 0.8).high;
        bus.left[start + i] += static_cast<float>(gain * env * l);
        bus.right[start + i] += static_cast<float>(gain * env * r);
    }
}

void play_rim(Bus& bus, long start, double gain, double hz, double pan) {
    const long length = room(start, static_cast<long>(0.08 * sample_rate));
    Rng rng = rng_for(start, 19);
    Svf body, click;
    double gl, gr;
    pan_gains(pan, gl, gr);
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // The first 40 samples get an extra burst of unfiltered noise, which strikes the resonant
        // filter below and sets it ringing.
        const double excite = (i < 40 ? noise(rng) : 0.0) + svf_step(click, noise(rng), 6000.0, 0.7).high * std::exp(-t / 0.002);
        // With resonance 12 the band-pass rings at `hz`, and that ringing is the pitch of the rim.
        // The 25 ms decay keeps it dry.
        const double s = gain * tail(i, length) * (svf_step(body, excite, hz, 12.0).band * 1.5 * std::exp(-t / 0.025));
        bus.left[start + i] += static_cast<float>(s * gl);
        bus.right[start + i] += static_cast<float>(s * gr);
    }
}

void play_tom(Bus& bus, long start, double gain, double hz, double pan, double decay) {
    const long length = room(start, static_cast<long>((3.0 * decay + 0.04) * sample_rate));
    Rng rng = rng_for(start, 8);
    Svf click;
    double gl, gr;
    pan_gains(pan, gl, gr);
    double phase = 0.0;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // The pitch starts at 1.7 times `hz` and drops with a 45 ms time constant: a 100 Hz tom
        // begins at 170 Hz.
        phase += hz * (1.0 + 0.7 * std::exp(-t / 0.045)) / sample_rate;
        // The note lasts a little over three decay times, when about 5% of the level is left; this
        // 20 ms fade takes it to zero.
        const double fade = std::min(1.0, (length - i) / (0.02 * sample_rate));
        const double s = gain * fade *
                         (std::min(1.0, t / 0.0003) * std::cos(2.0 * pi * phase) * std::exp(-t / decay) +
                          0.3 * svf_step(click, noise(rng), 3000.0, 0.7).low * std::exp(-t / 0.004));
        bus.left[start + i] += static_cast<float>(s * gl);
        bus.right[start + i] += static_cast<float>(s * gr);
    }
}

void play_riser(Bus& bus, long start, long length, double gain) {
    // Near the end of the song the riser is compressed into the room left, so it still reaches its
    // top. With no room the loop does not run and the division by `length` is never reached.
    length = room(start, length);
    Rng rng_l = rng_for(start, 9), rng_r = rng_for(start, 10);
    Svf fl, fr;
    for (long i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / length;
        // Equal times give equal musical intervals: 250 Hz at the start, 1500 Hz halfway and 9000
        // Hz at the end. Loudness grows with x squared, so it is at a quarter halfway.
        const double cutoff = 250.0 * std::pow(36.0, x);
        const double env = gain * x * x * tail(i, length);
        bus.left[start + i] += static_cast<float>(env * svf_step(fl, noise(rng_l), cutoff, 2.5).band);
        bus.right[start + i] += static_cast<float>(env * svf_step(fr, noise(rng_r), cutoff * 1.05, 2.5).band);
    }
}

// ---------------------------------------------------------------------------------------------
// Tonal instruments

// Attack-sustain-release gate with linear attack and exponential release after `length`.
static double gate(long i, long length, double attack_s, double release_s) {
    // `release_s` is a time constant, not a duration. Callers render several of them past
    // `length`, or let tail() cut what is left. The attack is not stopped by the release: a note
    // shorter than its attack keeps rising while it is being faded, so the level has no step.
    const double t = static_cast<double>(i) / sample_rate;
    double env = std::min(1.0, t / attack_s);
    if (i >= length) env *= std::exp(-static_cast<double>(i - length) / (release_s * sample_rate));
    return env;
}

void play_bass(Bus& bus, long start, long length, double note, double gain, double cutoff) {
    // The extra 0.12 s is more than six release constants of 18 ms, so the note is practically
    // silent before it is cut.
    const long total = room(start, length + static_cast<long>(0.12 * sample_rate));
    const double hz = midi_hz(note);
    Svf filter;
    Rng rng = rng_for(start, 11);
    // The saws start at random but repeatable phases, so successive notes beat differently. The
    // sub starts at phase 0, where the sine is zero, so its onset is clean.
    double p1 = wrap(noise(rng)), p2 = wrap(noise(rng)), sub = 0.0;
    const double f1 = hz * std::pow(2.0, 7.0 / 1200.0), f2 = hz * std::pow(2.0, -7.0 / 1200.0);
    for (long i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double saws = 0.5 * (saw_wave(p1, f1 / sample_rate) + saw_wave(p2, f2 / sample_rate));
        // The filter opens to five times `cutoff` and closes with a 70 ms time constant: for 400
        // Hz it starts at 2000 Hz.
        const double lp = svf_step(filter, saws, cutoff * (1.0 + 4.0 * std::exp(-t / 0.07)), 1.3).low;
        const double env = gate(i, length, 0.003, 0.018) * (0.8 + 0.2 * std::exp(-t / 0.12)) * tail(i, total);
        // The sine joins after the filter, so the fundamental stays steady while the saws above it
        // sweep.
        const double s = gain * env * (0.75 * lp + 0.55 * std::sin(2.0 * pi * sub));
        bus.left[start + i] += static_cast<float>(s);
        bus.right[start + i] += static_cast<float>(s);
        p1 = wrap(p1 + f1 / sample_rate);
        p2 = wrap(p2 + f2 / sample_rate);
        sub = wrap(sub + hz / sample_rate);
    }
}

void play_pluck(Bus& bus, long start, long length, double note, double gain, double cutoff, double pan) {
    const long total = room(start, length + static_cast<long>(0.06 * sample_rate));
    const double hz = midi_hz(note);
    const double f2 = hz * std::pow(2.0, 5.0 / 1200.0);
    double gl, gr;
    pan_gains(pan, gl, gr);
    Svf filter;
    // Fixed phases make each pluck of the same pitch start the same way, which keeps fast patterns
    // even.
    double p1 = 0.0, p2 = 0.3;
    for (long i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double osc = 0.6 * pulse_wave(p1, hz / sample_rate, 0.3) + 0.4 * saw_wave(p2, f2 / sample_rate);
        const double lp = svf_step(filter, osc, cutoff * (1.0 + 3.0 * std::exp(-t / 0.045)), 1.8).low;
        // The 0.25 s decay runs even while the note is held, so a long `length` does not sustain:
        // after one second about 2% is left.
        const double env = gate(i, length, 0.002, 0.02) * std::exp(-t / 0.25) * tail(i, total);
        const double s = gain * env * lp;
        bus.left[start + i] += static_cast<float>(s * gl);
        bus.right[start + i] += static_cast<float>(s * gr);
        p1 = wrap(p1 + hz / sample_rate);
        p2 = wrap(p2 + f2 / sample_rate);
    }
}

void play_pad(Bus& bus, long start, long length, double note, double gain, const Curve& cutoff, const Curve& wobble) {
    // Four saws per side, detuned differently left and right: width without a separate chorus.
    static constexpr std::array<double, 4> cents_l = {-12.0, -4.5, 3.0, 10.0};
    // The detunings are not mirror images of the left ones, so no voice has a twin on the other
    // side.
    static constexpr std::array<double, 4> cents_r = {-9.0, -1.5, 6.5, 12.5};
    const long total = room(start, length + static_cast<long>(1.2 * sample_rate));
    const double hz = midi_hz(note);
    // Chord notes share a start sample, so the pitch is mixed into the seed; otherwise all of them
    // would begin with the same phases.
    Rng rng = rng_for(start + static_cast<long>(note * 1000.0), 12);
    std::array<double, 4> pl, pr;
    for (int v = 0; v < 4; ++v) {
        pl[v] = wrap(noise(rng));
        pr[v] = wrap(noise(rng));
    }
    std::array<double, 4> ratio_l, ratio_r;
    for (int v = 0; v < 4; ++v) {
        ratio_l[v] = std::pow(2.0, cents_l[v] / 1200.0);
        ratio_r[v] = std::pow(2.0, cents_r[v] / 1200.0);
    }
    Svf fl, fr;
    for (long i = 0; i < total; ++i) {
        const long at = start + i;
        // Time from the start of the song, not of the note, as the wobble and the filter drift
        // must run on across notes.
        const double abs_t = static_cast<double>(at) / sample_rate;
        // Tape wow and flutter: shared by every pad note, so the whole chord bends together.
        const double bend_cents =
            wobble[at] * (22.0 * std::sin(2.0 * pi * 0.55 * abs_t) + 6.0 * std::sin(2.0 * pi * 4.1 * abs_t));
        // At wobble 1 the two sines bend the pitch by at most 28 cents; at 0 it stays put.
        const double f = hz * std::pow(2.0, bend_cents / 1200.0);
        double l = 0.0, r = 0.0;
        for (int v = 0; v < 4; ++v) {
            // The step follows the bend and is also passed to saw_wave, whose correction must span
            // exactly one sample at the current pitch.
            const double dl = f * ratio_l[v] / sample_rate;
            const double dr = f * ratio_r[v] / sample_rate;
            l += saw_wave(pl[v], dl);
            r += saw_wave(pr[v], dr);
            pl[v] = wrap(pl[v] + dl);
            pr[v] = wrap(pr[v] + dr);
        }
        // The cutoff drifts by 12% about every nine seconds. Using `note` as the phase offset
        // makes the notes of a chord drift apart.
        const double c = cutoff[at] * (1.0 + 0.12 * std::sin(2.0 * pi * 0.11 * abs_t + note));
        // Slow rise and fall, shaped so that the chord changes breathe instead of clicking.
        const double t = static_cast<double>(i) / sample_rate;
        double env = std::min(1.0, t / 0.45);
        // Smoothstep: the ramp starts and ends with zero slope, and is 0.5 at its middle.
        env = env * env * (3.0 - 2.0 * env);
        if (i >= length) env *= std::exp(-static_cast<double>(i - length) / (0.3 * sample_rate));
        env *= tail(i, total);
        bus.left[at] += static_cast<float>(gain * env * 0.25 * svf_step(fl, l, c, 0.75).low);
        bus.right[at] += static_cast<float>(gain * env * 0.25 * svf_step(fr, r, c, 0.75).low);
    }
}

void play_lead(Bus& bus, long start, long length, double note, double from_note, double gain, double brightness,
               double pan) {
    const long total = room(start, length + static_cast<long>(0.25 * sample_rate));
    double gl, gr;
    pan_gains(pan, gl, gr);
    Svf filter;
    double p1 = 0.0, p2 = 0.5, p3 = 0.25, p4 = 0.6;
    // The filter opens with `brightness`: 0 is a soft, round voice, 1 a bright one that cuts
    // through the drums, with an octave-up square for shine.
    const double cutoff = 2000.0 * std::pow(3.5, brightness);
    for (long i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // From 60 to 64 the pitch starts at 60 and is near 62.5 after 25 ms. Passing from_note
        // equal to note gives no glide.
        const double glide = std::exp(-t / 0.025);
        // Vibrato starts after 0.2 s and reaches its full 0.16 semitone at 0.5 s, so short notes
        // stay straight.
        const double vibrato = std::min(1.0, std::max(0.0, (t - 0.2) / 0.3)) * 0.16 * std::sin(2.0 * pi * 5.6 * t);
        const double pitch = note + (from_note - note) * glide + vibrato;
        const double hz = midi_hz(pitch);
        const double f1 = hz * std::pow(2.0, 8.0 / 1200.0), f2 = hz * std::pow(2.0, -8.0 / 1200.0);
        // Two detuned saws, a square an octave below for body and a narrower pulse an octave above
        // that is silent at brightness 0.
        const double osc = 0.4 * saw_wave(p1, f1 / sample_rate) + 0.4 * saw_wave(p2, f2 / sample_rate) +
                           0.11 * pulse_wave(p3, 0.5 * hz / sample_rate, 0.5) +
                           0.18 * brightness * pulse_wave(p4, 2.0 * hz / sample_rate, 0.25);
        // The opening can be high: at brightness 1 it is 7000 * 2.5 = 17500 Hz, and svf_step
        // clamps it if the sample rate cannot carry it.
        const double lp = svf_step(filter, osc, cutoff * (1.0 + 1.5 * std::exp(-t / 0.12)), 1.2).low;
        const double env = gate(i, length, 0.006, 0.07) * (0.85 + 0.15 * std::exp(-t / 0.15)) * tail(i, total);
        const double s = gain * env * lp;
        bus.left[start + i] += static_cast<float>(s * gl);
        bus.right[start + i] += static_cast<float>(s * gr);
        p1 = wrap(p1 + f1 / sample_rate);
        p2 = wrap(p2 + f2 / sample_rate);
        p3 = wrap(p3 + 0.5 * hz / sample_rate);
        p4 = wrap(p4 + 2.0 * hz / sample_rate);
    }
}

// A falling sine under a big hit: the boom that fills the low end after it. `drive` saturates it
// towards a square wave (1 leaves it nearly clean).
void play_boom(Bus& bus, long start, long length, double from_hz, double to_hz, double gain, double drive) {
    length = room(start, length);
    double phase = 0.0;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double x = static_cast<double>(i) / length;
        // Starts at from_hz and falls towards to_hz with a 120 ms time constant, whatever the
        // length.
        phase += (to_hz + (from_hz - to_hz) * std::exp(-t / 0.12)) / sample_rate;
        // From the crest of the wave, like the kick, for a hard front edge (softened over 0.3 ms).
        const double env = std::min(1.0, t / 0.0003) * (1.0 - x) * (1.0 - x) * tail(i, length);
        // Unlike in the kick, the envelope stays outside tanh, so the tone keeps its saturation
        // while it fades. The divisor holds the peak at `gain`; `drive` must not be zero.
        const double s = gain * env * std::tanh(drive * std::cos(2.0 * pi * phase)) / std::tanh(drive);
        bus.left[start + i] += static_cast<float>(s);
        bus.right[start + i] += static_cast<float>(s);
    }
}

// A burst of bright noise that falls away: the crack on top of a big hit.
void play_impact(Bus& bus, long start, double gain) {
    const long length = room(start, static_cast<long>(0.8 * sample_rate));
    Rng rng_l = rng_for(start, 15), rng_r = rng_for(start, 16);
    Svf fl, fr;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double env = std::min(1.0, t / 0.0005) * (0.7 * std::exp(-t / 0.03) + 0.3 * std::exp(-t / 0.25)) * tail(i, length);
        // A falling high-pass: at first only the range above about 10 kHz gets through, then the
        // lower noise fills in down to 1200 Hz.
        const double cutoff = 1200.0 + 9000.0 * std::exp(-t / 0.15);
        bus.left[start + i] += static_cast<float>(gain * env * svf_step(fl, noise(rng_l), cutoff, 0.7).high);
        bus.right[start + i] += static_cast<float>(gain * env * svf_step(fr, noise(rng_r), cutoff, 0.7).high);
    }
}

void play_stab(Bus& bus, long start, long length, double note, double gain, double pan) {
    static constexpr std::array<double, 5> cents = {-14.0, -6.0, 0.0, 7.0, 15.0};
    const long total = room(start, length + static_cast<long>(0.4 * sample_rate));
    const double hz = midi_hz(note);
    double gl, gr;
    pan_gains(pan, gl, gr);
    std::array<double, 5> phase = {0.0, 0.21, 0.43, 0.67, 0.89};
    Svf fl, fr;
    for (long i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        double l = 0.0, r = 0.0;
        for (int v = 0; v < 5; ++v) {
            const double dt = hz * std::pow(2.0, cents[v] / 1200.0) / sample_rate;
            const double w = saw_wave(phase[v], dt);
            (v % 2 == 0 ? l : r) += w;
            // The undetuned middle voice goes to both sides, so left has voices 0, 2, 4 and right
            // has 1, 2, 3. With three on each side the 0.33 below brings them back to one voice's
            // level.
            if (v == 2) r += w;
            phase[v] = wrap(phase[v] + dt);
        }
        const double cutoff = 900.0 + 11000.0 * std::exp(-t / 0.18);
        // Only 0.4 s is rendered after `length`, barely more than one release constant, so about a
        // third of the level is left for tail() to close.
        const double env = gate(i, length, 0.001, 0.35) * tail(i, total);
        bus.left[start + i] += static_cast<float>(gain * env * gl * 0.33 * svf_step(fl, l, cutoff, 0.9).low);
        bus.right[start + i] += static_cast<float>(gain * env * gr * 0.33 * svf_step(fr, r, cutoff, 0.9).low);
    }
}

void play_square_lead(Bus& bus, long start, long length, double note, double gain, double pan) {
    const long total = room(start, length + static_cast<long>(0.15 * sample_rate));
    const double hz = midi_hz(note);
    double gl, gr;
    pan_gains(pan, gl, gr);
    Svf filter;
    double p1 = 0.0, p2 = 0.37;
    const double f2 = hz * std::pow(2.0, 6.0 / 1200.0);
    for (long i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double abs_t = static_cast<double>(start + i) / sample_rate;
        // The width sweeps between 0.15 and 0.45 on the song's clock, so it carries on from note
        // to note instead of restarting.
        const double width = 0.3 + 0.15 * std::sin(2.0 * pi * 0.7 * abs_t);
        // A pulse of width w averages 2w - 1, and one of width 1 - w the opposite. Pairing them
        // nearly cancels the constant offset: at w = 0.3 it is 0.55 * -0.4 + 0.45 * 0.4 = -0.04.
        const double osc = 0.55 * pulse_wave(p1, hz / sample_rate, width) + 0.45 * pulse_wave(p2, f2 / sample_rate, 1.0 - width);
        const double lp = svf_step(filter, osc, 5200.0 * (1.0 + 0.8 * std::exp(-t / 0.05)), 1.0).low;
        const double env = gate(i, length, 0.003, 0.05) * (0.75 + 0.25 * std::exp(-t / 0.08)) * tail(i, total);
        bus.left[start + i] += static_cast<float>(gain * env * lp * gl);
        bus.right[start + i] += static_cast<float>(gain * env * lp * gr);
        p1 = wrap(p1 + hz / sample_rate);
        p2 = wrap(p2 + f2 / sample_rate);
    }
}

void play_bell(Bus& bus, long start, double note, double gain, double pan) {
    const long length = room(start, static_cast<long>(2.5 * sample_rate));
    const double hz = midi_hz(note);
    double gl, gr;
    pan_gains(pan, gl, gr);
    double carrier = 0.0, modulator = 0.0;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // Frequency modulation: the index sets how many overtones sound. It falls from 2.5 to 0.3,
        // so a bright strike mellows into nearly a sine.
        const double index = 0.3 + 2.2 * std::exp(-t / 0.25);
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.8) * std::min(1.0, (length - i) / 2000.0);
        const double s = gain * env * std::sin(2.0 * pi * carrier + index * std::sin(2.0 * pi * modulator));
        bus.left[start + i] += static_cast<float>(s * gl);
        bus.right[start + i] += static_cast<float>(s * gr);
        carrier = wrap(carrier + hz / sample_rate);
        // The ratio 3.5 is not a whole number, which puts the overtones off the harmonic series
        // and makes the tone bell-like.
        modulator = wrap(modulator + 3.5 * hz / sample_rate);
    }
}

void add_hiss(Bus& bus, const Curve& level) {
    Rng rng_l = rng_for(0, 13), rng_r = rng_for(0, 14);
    Svf fl, fr, hl, hr;
    for (long i = 0; i < song_samples; ++i) {
        // Noise is drawn even where the hiss is silent, so the generators stay in step with the
        // song and a change in one part of the level curve does not alter the raw noise elsewhere.
        if (level[i] <= 0.0f) {
            noise(rng_l);
            noise(rng_r);
            continue;
        }
        const double l = svf_step(hl, svf_step(fl, noise(rng_l), 6500.0, 0.6).low, 500.0, 0.7).high;
        const double r = svf_step(hr, svf_step(fr, noise(rng_r), 6500.0, 0.6).low, 500.0, 0.7).high;
        bus.left[i] += static_cast<float>(level[i] * l);
        bus.right[i] += static_cast<float>(level[i] * r);
    }
}

// ---------------------------------------------------------------------------------------------
// Effects

void ping_pong(const Bus& in, Bus& out, long delay, double feedback, double damping_hz, double wet) {
    // Lines for the left and right echoes. `in` and `out` must be different buses, here as in
    // chorus and reverb, or the wet signal would be picked up as input again.
    std::vector<float> a(song_samples, 0.0f), b(song_samples, 0.0f);
    // Coefficient of a one-pole low-pass. It sits in the feedback path, so each repeat is duller
    // than the one before.
    const double coef = 1.0 - std::exp(-2.0 * pi * damping_hz / sample_rate);
    double la = 0.0, lb = 0.0;
    // Starting at `delay` keeps the reads inside the lines. `delay` must be at least 1, because a
    // line can only feed back samples already written.
    for (long i = delay; i < song_samples; ++i) {
        const double mono = 0.5 * (in.left[i - delay] + in.right[i - delay]);
        // The input enters on the left only, and each line feeds the other. With feedback 0.5 and
        // damping aside, echoes come left at 1, right at 0.5, left at 0.25, each one delay later.
        // Feedback must stay below 1 to die out.
        la += coef * (mono + feedback * b[i - delay] - la);
        lb += coef * (feedback * a[i - delay] - lb);
        a[i] = static_cast<float>(la);
        b[i] = static_cast<float>(lb);
        out.left[i] += static_cast<float>(wet * la);
        out.right[i] += static_cast<float>(wet * lb);
    }
}

void chorus(const Bus& in, Bus& out, const Curve& wet) {
    constexpr double centre_s = 0.013, depth_s = 0.004, rate_hz = 0.43;
    // The longest delay, 17 ms, plus a margin for rounding and interpolation, so that reading
    // never goes before the start of the bus.
    const long reach = static_cast<long>((centre_s + depth_s) * sample_rate) + 2;
    auto read = [&](const std::vector<float>& line, double at) {
        const long i = static_cast<long>(at);
        const double f = at - static_cast<double>(i);
        // Linear interpolation between neighbouring samples; without it the moving delay would
        // jump in whole samples and crackle.
        return line[i] * (1.0 - f) + line[i + 1] * f;
    };
    for (long i = reach; i < song_samples; ++i) {
        const double w = wet[i];
        if (w == 0.0) continue;
        const double sweep = std::sin(2.0 * pi * rate_hz * static_cast<double>(i) / sample_rate);
        const double dl = (centre_s + depth_s * sweep) * sample_rate;
        const double dr = (centre_s - depth_s * sweep) * sample_rate;
        // Each side gets the opposite channel, and the delays sweep in opposite directions between
        // 9 and 17 ms, so even a centred sound spreads out.
        out.left[i] += static_cast<float>(w * read(in.right, static_cast<double>(i) - dl));
        out.right[i] += static_cast<float>(w * read(in.left, static_cast<double>(i) - dr));
    }
}

namespace {
// A ring buffer: `at` points to the oldest sample, which is read and then overwritten, so the
// delay equals the line's length. `store` is the memory of the low-pass in the feedback loop.
struct Comb {
    std::vector<float> line;
    std::size_t at = 0;
    double store = 0.0;
};
// The same kind of ring buffer without damping; it multiplies echoes to thicken the tail.
struct Allpass {
    std::vector<float> line;
    std::size_t at = 0;
};
}  // namespace

// Parallel damped combs into series allpasses, one network per side with different lengths.
void reverb(const Bus& in, Bus& out, double feedback, double damping, double wet) {
    // The left lengths are all different primes, so their echoes seldom fall together and ring as
    // one pitch.
    static constexpr std::array<int, 8> comb_lengths = {1123, 1201, 1279, 1361, 1427, 1493, 1559, 1621};
    static constexpr std::array<int, 4> allpass_lengths = {557, 443, 347, 229};
    // Both sides hear the same mono sum, so the stereo width comes from lengthening each
    // right-hand line by 27 samples: 1123 becomes 1150.
    constexpr int spread = 27;
    constexpr long predelay = sample_rate / 40;
    for (int side = 0; side < 2; ++side) {
        std::array<Comb, 8> combs;
        std::array<Allpass, 4> allpasses;
        for (int c = 0; c < 8; ++c) combs[c].line.assign(comb_lengths[c] + side * spread, 0.0f);
        for (int a = 0; a < 4; ++a) allpasses[a].line.assign(allpass_lengths[a] + side * spread, 0.0f);
        std::vector<float>& target = side == 0 ? out.left : out.right;
        for (long i = 0; i < song_samples; ++i) {
            const long from = i - predelay;
            // Nothing enters during the first 25 ms, the predelay. The small factor makes up for
            // eight resonating combs being summed.
            const double x = from >= 0 ? 0.015 * (in.left[from] + in.right[from]) : 0.0;
            double sum = 0.0;
            for (Comb& c : combs) {
                const double y = c.line[c.at];
                // Higher damping makes the loop lose treble faster; at 0 all frequencies decay
                // alike. `feedback` sets the length of the tail and must be below 1.
                c.store = y * (1.0 - damping) + c.store * damping;
                c.line[c.at] = static_cast<float>(x + c.store * feedback);
                if (++c.at == c.line.size()) c.at = 0;
                sum += y;
            }
            for (Allpass& a : allpasses) {
                const double buffered = a.line[a.at];
                a.line[a.at] = static_cast<float>(sum + buffered * 0.5);
                if (++a.at == a.line.size()) a.at = 0;
                // Must come after the line is written, which needs the stage's input; from here
                // `sum` is its output and the input of the next.
                sum = buffered - sum;
            }
            target[i] += static_cast<float>(wet * sum);
        }
    }
}

// Returns gains, 1 meaning untouched. With depth 0.6 the gain reaches 0.4 at 2.5 ms after a kick,
// is back at 1 - 0.6 * 0.25 = 0.85 halfway through the recovery, and ends at 1.
Curve duck_curve(const std::vector<long>& kicks, double depth, double recovery_seconds) {
    Curve curve(song_samples, 1.0f);
    const long attack = sample_rate / 400;  // 2.5 ms: fast, but no click
    const long recovery = static_cast<long>(recovery_seconds * sample_rate);
    for (long k : kicks) {
        for (long i = 0; i < attack + recovery && k + i < song_samples; ++i) {
            double g;
            if (i < attack) {
                g = 1.0 - depth * static_cast<double>(i) / attack;
            } else {
                const double x = static_cast<double>(i - attack) / recovery;
                g = 1.0 - depth * (1.0 - x) * (1.0 - x);
            }
            // Where kicks lie closer together than the recovery, the deeper dip wins; multiplying
            // would duck twice.
            curve[k + i] = std::min(curve[k + i], static_cast<float>(g));
        }
    }
    return curve;
}

void apply_duck(Bus& bus, const Curve& duck, double amount) {
    for (long i = 0; i < song_samples; ++i) {
        // `amount` scales the dip, so one curve serves several buses: a duck of 0.4 at amount 0.5
        // gives 0.7.
        const float g = static_cast<float>(1.0 - amount * (1.0 - duck[i]));
        bus.left[i] *= g;
        bus.right[i] *= g;
    }
}

void apply_gain(Bus& bus, const Curve& gain) {
    for (long i = 0; i < song_samples; ++i) {
        bus.left[i] *= gain[i];
        bus.right[i] *= gain[i];
    }
}

void tape_stop(Bus& bus, long start, long end) {
    // Copies of the section are needed because the loop writes over the samples it would otherwise
    // still have to read.
    const std::vector<float> left(bus.left.begin() + start, bus.left.begin() + end);
    const std::vector<float> right(bus.right.begin() + start, bus.right.begin() + end);
    const double length = static_cast<double>(end - start);
    double read = 0.0;  // where the slowing tape is, in samples after start
    for (long i = start; i < end; ++i) {
        const double left_over = 1.0 - static_cast<double>(i - start) / length;
        const auto k = static_cast<std::size_t>(read);
        const double t = read - static_cast<double>(k);
        // Keeps the interpolation partner inside the copy, which matters for very short sections.
        const std::size_t k1 = std::min(k + 1, left.size() - 1);
        // The level sinks with the speed as the heads lose the signal.
        const double level = std::sqrt(left_over);
        bus.left[i] = static_cast<float>(level * (left[k] + t * (left[k1] - left[k])));
        bus.right[i] = static_cast<float>(level * (right[k] + t * (right[k1] - right[k])));
        // The speed falls as the square of the time left. Summed up this covers about a third of
        // the section, so the remaining two thirds are never heard.
        read += left_over * left_over;
    }
    // The tape stays stopped: everything later on this bus is erased, so sounds meant to follow
    // must be added afterwards or live on another bus.
    std::fill(bus.left.begin() + end, bus.left.end(), 0.0f);
    std::fill(bus.right.begin() + end, bus.right.end(), 0.0f);
}

void saturate(Bus& bus, double drive) {
    for (long i = 0; i < song_samples; ++i) {
        // Dividing by `drive` leaves quiet signals unchanged and bounds the output at 1 / drive:
        // with drive 2 nothing exceeds 0.5. `drive` must not be zero.
        bus.left[i] = static_cast<float>(std::tanh(drive * bus.left[i]) / drive);
        bus.right[i] = static_cast<float>(std::tanh(drive * bus.right[i]) / drive);
    }
}

void mono_below(Bus& bus, double cutoff) {
    // Only the side signal (L - R) is high-passed, 24 dB per octave: below the cutoff both speakers play the same.
    Svf f1, f2;
    for (long i = 0; i < song_samples; ++i) {
        const double mid = 0.5 * (bus.left[i] + bus.right[i]);
        const double side = svf_step(f2, svf_step(f1, 0.5 * (bus.left[i] - bus.right[i]), cutoff, 0.707).high,
                                     cutoff, 0.707).high;
        // Mid plus side restores left, mid minus side restores right. A low note on the left only,
        // 1 and 0, has mid 0.5 and loses its side of 0.5, so it plays as 0.5 on both.
        bus.left[i] = static_cast<float>(mid + side);
        bus.right[i] = static_cast<float>(mid - side);
    }
}

// Adds a filtered copy of the highs on top of the signal, a gentle shelf: well above the cutoff
// the level becomes 1 + gain times the original.
void add_air(Bus& bus, double cutoff, double gain) {
    Svf fl, fr;
    for (long i = 0; i < song_samples; ++i) {
        bus.left[i] += static_cast<float>(gain * svf_step(fl, bus.left[i], cutoff, 0.6).high);
        bus.right[i] += static_cast<float>(gain * svf_step(fr, bus.right[i], cutoff, 0.6).high);
    }
}

// Returns the mean gain reduction in decibels over the whole song, quiet parts included and makeup
// left out.
double compress(Bus& bus, double threshold_db, double ratio, double attack_s, double release_s, double makeup_db) {
    // Stereo-linked, on a smoothed mean-square level: slow enough to glue, not to pump.
    const double attack = 1.0 - std::exp(-1.0 / (attack_s * sample_rate));
    const double release = 1.0 - std::exp(-1.0 / (release_s * sample_rate));
    const double detector = 1.0 - std::exp(-1.0 / (0.01 * sample_rate));
    const double makeup = std::pow(10.0, makeup_db / 20.0);
    double level = 0.0, reduction_db = 0.0, sum_db = 0.0;
    for (long i = 0; i < song_samples; ++i) {
        // One level for both sides gives them the same gain, so the stereo image does not shift
        // when one side is louder.
        const double x = 0.5 * (bus.left[i] * bus.left[i] + bus.right[i] * bus.right[i]);
        level += detector * (x - level);
        // The tiny offset avoids the logarithm of zero in silence and sets the floor at -120 dB.
        const double level_db = 10.0 * std::log10(level + 1e-12);
        // Above the threshold, 1 / ratio of the excess is kept. At threshold -20, ratio 4 and
        // level -8 the excess is 12 dB, of which 9 are taken off.
        const double want = level_db > threshold_db ? (level_db - threshold_db) * (1.0 - 1.0 / ratio) : 0.0;
        // The attack coefficient applies while more reduction is wanted, the release one while the
        // gain recovers.
        reduction_db += (want > reduction_db ? attack : release) * (want - reduction_db);
        sum_db += reduction_db;
        const double g = makeup * std::pow(10.0, -reduction_db / 20.0);
        bus.left[i] = static_cast<float>(bus.left[i] * g);
        bus.right[i] = static_cast<float>(bus.right[i] * g);
    }
    return sum_db / song_samples;
}

void highpass(Bus& bus, double cutoff) {
    Svf fl, fr;
    for (long i = 0; i < song_samples; ++i) {
        // A single stage, 12 dB per octave; 0.707 gives the flattest response without a bump at
        // the cutoff.
        bus.left[i] = static_cast<float>(svf_step(fl, bus.left[i], cutoff, 0.707).high);
        bus.right[i] = static_cast<float>(svf_step(fr, bus.right[i], cutoff, 0.707).high);
    }
}

// Peak of each sample and of the signal between it and the next, from 4x windowed-sinc
// interpolation: what a true-peak meter after the encoder and decoder will see, near enough.
static std::vector<float> peaks(const Bus& bus) {
    constexpr int half = 8;
    // One set of 16 weights for each of the points a quarter, half and three quarters of the way
    // to the next sample.
    std::array<std::array<double, 2 * half>, 3> taps{};
    for (int p = 0; p < 3; ++p) {
        const double frac = 0.25 * (p + 1);
        for (int j = -half + 1; j <= half; ++j) {
            const double x = frac - j;
            // `frac` is never a whole number, so x is never zero here.
            const double sinc = std::sin(pi * x) / (pi * x);
            const double window = 0.5 + 0.5 * std::cos(pi * x / (half + 0.5));
            taps[p][j + half - 1] = sinc * window;
        }
    }
    std::vector<float> out(song_samples, 0.0f);
    for (const std::vector<float>* side : {&bus.left, &bus.right}) {
        const std::vector<float>& x = *side;
        for (long n = 0; n < song_samples; ++n) {
            double peak = std::fabs(x[n]);
            // Interpolation needs 7 samples before and 8 after; nearer to the ends of the song
            // only the sample itself counts.
            if (n >= half - 1 && n + half < song_samples) {
                for (int p = 0; p < 3; ++p) {
                    double v = 0.0;
                    for (int j = -half + 1; j <= half; ++j) v += x[n + j] * taps[p][j + half - 1];
                    peak = std::max(peak, std::fabs(v));
                }
            }
            // The louder side wins, so limit() gets one curve and turns both channels down
            // together.
            out[n] = std::max(out[n], static_cast<float>(peak));
        }
    }
    return out;
}

double true_peak(const Bus& bus) {
    // The result is a linear amplitude, not decibels.
    const std::vector<float> p = peaks(bus);
    return *std::max_element(p.begin(), p.end());
}

// Returns the smallest gain applied, where 1 means the limiter had nothing to do.
double limit(Bus& bus, double ceiling) {
    const long window = sample_rate / 500;  // 2 ms look-ahead
    const double release = 1.0 - std::exp(-1.0 / (0.15 * sample_rate));
    const std::vector<float> p = peaks(bus);
    std::vector<float> need(song_samples);
    // The gain that brings each peak down to the ceiling, and never above 1: with ceiling 0.9 a
    // peak of 1.8 needs 0.5. The lower bound on the peak avoids dividing by zero in silence.
    for (long n = 0; n < song_samples; ++n) need[n] = static_cast<float>(std::min(1.0, ceiling / std::max(1e-9f, p[n])));
    // Smallest need over the next `window` samples, then a slow release that never rises above it.
    std::vector<float> held(song_samples);
    // Sample numbers still in the window, with the smallest need at the front and larger ones
    // towards the back. Each enters and leaves once, so the minimum costs linear time however long
    // the window is.
    std::deque<long> order;
    for (long n = song_samples - 1; n >= 0; --n) {
        while (!order.empty() && need[order.back()] >= need[n]) order.pop_back();
        // The current sample is always in its own window, so the queue cannot be empty when its
        // front is read.
        order.push_back(n);
        while (order.front() >= n + window) order.pop_front();
        held[n] = need[order.front()];
    }
    double g = held[0];
    for (long n = 0; n < song_samples; ++n) {
        // Drops at once to the held value, but climbs back only by a small share of the distance
        // to 1 per sample.
        g = std::min(static_cast<double>(held[n]), g + (1.0 - g) * release);
        held[n] = static_cast<float>(g);
    }
    // Averaging over the window makes the attack smooth and still reaches every peak in time.
    double sum = window * static_cast<double>(held[0]), deepest = 1.0;
    for (long n = 0; n < song_samples; ++n) {
        sum += held[n];
        // Before the song the gain counts as held[0], which matches the starting sum and avoids a
        // fade at the first samples.
        sum -= n >= window ? held[n - window] : held[0];
        // Each value in the average covers sample n in its look-ahead, so the average should not
        // exceed need[n]; the minimum catches rounding that builds up in the running sum.
        const double gain = std::min(static_cast<double>(need[n]), sum / window);
        deepest = std::min(deepest, gain);
        bus.left[n] = static_cast<float>(bus.left[n] * gain);
        bus.right[n] = static_cast<float>(bus.right[n] * gain);
    }
    return deepest;
}
