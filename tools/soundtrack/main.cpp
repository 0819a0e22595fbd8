// zuno-soundtrack: renders the intro's soundtrack "Sunrise" to a 44.1 kHz stereo 16-bit WAV file.
// The output is the same on every run: all noise comes from seeded generators.
//
//   zuno-soundtrack out.wav [before-limiter.wav]
//
// The second file, if named, is the mix as it reaches the limiter, 12 dB down so that its peaks
// fit: the limiter's work over time is the difference between the two.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "cues.hpp"
#include "score.hpp"
#include "synth.hpp"

namespace {

// Faders of the stems, then the master gain that sets the loudness.
constexpr double kick_level = 0.4, drums_level = 1.5, backbeat_level = 2.8, bass_level = 0.3, arp_level = 0.26, pad_level = 0.2,
                 lead_level = 0.6, bells_level = 0.5, fx_level = 0.6, hits_level = 1.0;
constexpr double hits_drive = 2.5;  // soft clipping of the hits bus
constexpr double drums_drive = 5.5;
// The backbeat harder still: its peaks held where the other drums' are, its body twice as loud.
constexpr double backbeat_drive = 11.0;
constexpr double snow_level = 0.08;  // the tape's hiss at the end, when snow has taken the picture
constexpr double master_gain = 0.75;
constexpr double air_gain = 0.4;  // +3 dB above 9 kHz
constexpr double compressor_threshold_db = -18.0, compressor_makeup_db = 1.5;
constexpr double ceiling = 0.74;        // -2.6 dBFS: headroom for the encoder's overshoot
constexpr long dotted_eighth = 3 * step_samples;

double db(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

double rms(const Bus& bus, double from_beat, double to_beat) {
    const long a = static_cast<long>(from_beat * beat_samples), b = static_cast<long>(to_beat * beat_samples);
    double sum = 0.0;
    for (long i = a; i < b; ++i) sum += 0.5 * (bus.left[i] * bus.left[i] + bus.right[i] * bus.right[i]);
    return std::sqrt(sum / static_cast<double>(b - a));
}

// Gain over the sections, in beats: a step on each cut, where the band drops out just before.
const std::vector<Point> arc = {{0, 1.0},      {56.5, 1.0},   {56.51, 0.9},  {87.9, 0.9},   {88.0, 1.05},
                                {216.9, 1.05}, {217.0, 0.58}, {279.9, 0.58}, {280.0, 1.13}, {328.9, 1.13},
                                {329.0, 0.88}, {360.0, 0.88}};

Bus mix(Stems& s) {
    // The drums driven into soft clipping, as onto tape: their transients rounded off here, where
    // the limiter would otherwise take them off the whole mix on every backbeat.
    saturate(s.drums, drums_drive);
    saturate(s.backbeat, backbeat_drive);
    const Curve duck = duck_curve(s.kicks, 1.0, 0.4);
    apply_duck(s.pad, duck, 0.45);
    apply_duck(s.bass, duck, 0.7);
    apply_duck(s.arp, duck, 0.45);
    apply_duck(s.lead, duck, 0.15);

    Bus master = make_bus();
    // The pads chorused, wider still in the second groove.
    chorus(s.pad, master, make_curve({{0, 0.25 * pad_level}, {279.9, 0.25 * pad_level}, {280, 0.6 * pad_level},
                                      {328.9, 0.6 * pad_level}, {329, 0.25 * pad_level}, {360, 0.25 * pad_level}},
                                     false));
    Bus send = make_bus();
    mix_into(send, s.drums, 0.1 * drums_level);
    mix_into(send, s.backbeat, 0.1 * backbeat_level);  // it has its own gated room
    mix_into(send, s.arp, 0.25 * arp_level);
    mix_into(send, s.lead, 0.5 * lead_level);
    mix_into(send, s.pad, 0.2 * pad_level);
    mix_into(send, s.bells, 0.7 * bells_level);
    mix_into(send, s.fx, 0.25 * fx_level);
    Bus room = make_bus();
    reverb(send, room, 0.86, 0.35, 1.0);
    apply_duck(room, duck, 0.5);
    mix_into(master, room, 1.0);

    ping_pong(s.arp, master, dotted_eighth, 0.45, 3500.0, 0.45 * arp_level);
    ping_pong(s.lead, master, dotted_eighth, 0.42, 4500.0, 0.45 * lead_level);
    ping_pong(s.bells, master, dotted_eighth, 0.35, 3500.0, 0.45 * bells_level);

    mix_into(master, s.kick, kick_level);
    mix_into(master, s.drums, drums_level);
    mix_into(master, s.backbeat, backbeat_level);
    mix_into(master, s.bass, bass_level);
    mix_into(master, s.arp, arp_level);
    mix_into(master, s.pad, pad_level);
    mix_into(master, s.lead, lead_level);
    mix_into(master, s.bells, bells_level);
    mix_into(master, s.fx, fx_level);
    highpass(master, 25.0);
    mono_below(master, 150.0);
    add_air(master, 9000.0, air_gain);

    // The tape runs out: fading from the last chord on as the picture loses its tracking, until
    // the deck stops (the tape stop, below).
    Curve fade = make_curve({{0, master_gain}, {348, master_gain}, {cue(CueId::deck_stop), 0.35 * master_gain}}, false);
    for (float& g : fade) g = g * g / static_cast<float>(master_gain);
    apply_gain(master, fade);
    const double squeeze = compress(master, compressor_threshold_db, 2.0, 0.01, 0.15, compressor_makeup_db);
    std::printf("bus compressor: mean gain reduction %.2f dB\n", squeeze);
    // The arc of the piece, after the compressor so that it is not evened out again: the landscape
    // under the first groove, the breakdown well under both grooves, the second groove the peak.
    apply_gain(master, make_curve(arc, false));
    // The hits bus joins after the compressor, driven into soft clipping: dense enough that its
    // moments stay the loudest of the track when the limiter holds every peak to one height.
    highpass(s.hits, 25.0);
    mono_below(s.hits, 150.0);
    saturate(s.hits, hits_drive);
    mix_into(master, s.hits, hits_level);
    // The snow as the deck loses its tracking, the tape's hiss rising with the picture's from
    // beat 350, past the outro's fade: by 354.5 as loud as what is left of the music.
    const double lost = cue(CueId::tracking_lost), stop = cue(CueId::deck_stop);
    add_hiss(master, make_curve({{0, 0.0}, {lost, 0.0}, {350, 0.004}, {354.5, snow_level}, {stop, snow_level}}, false));
    // The deck stops with the picture: two beats of the tape slowing to a standstill, landing on
    // its blue STOP screen; nothing is heard after it.
    const auto stopped = static_cast<long>(stop * beat_samples);
    tape_stop(master, stopped - 2 * beat_samples, stopped);
    return master;
}

// Peaks of both channels in 10 ms blocks.
std::vector<float> block_peaks(const Bus& bus) {
    constexpr long block = sample_rate / 100;
    std::vector<float> peaks(song_samples / block, 0.0f);
    for (long i = 0; i < static_cast<long>(peaks.size()) * block; ++i)
        peaks[i / block] = std::max({peaks[i / block], std::fabs(bus.left[i]), std::fabs(bus.right[i])});
    return peaks;
}

// How much of beats [from, to) the limiter held more than 1 dB down, from the block peaks before
// and after it (blocks of near silence left out).
double share_limited(const std::vector<float>& before, const std::vector<float>& after, double from, double to) {
    const auto a = static_cast<long>(from * 0.6 * 100), b = static_cast<long>(to * 0.6 * 100);
    long loud = 0, held = 0;
    for (long k = a; k < b; ++k) {
        if (before[k] < 0.01f) continue;
        ++loud;
        if (after[k] < before[k] * 0.891f) ++held;
    }
    return loud > 0 ? 100.0 * static_cast<double>(held) / static_cast<double>(loud) : 0.0;
}

// Level in a band, from a state-variable band-pass, over beats [from, to).
double band_db(const Bus& bus, double from_beat, double to_beat, double hz) {
    Svf fl, fr;
    const long a = static_cast<long>(from_beat * beat_samples), b = static_cast<long>(to_beat * beat_samples);
    double sum = 0.0;
    for (long i = a; i < b; ++i) {
        const double l = svf_step(fl, bus.left[i], hz, 1.0).band, r = svf_step(fr, bus.right[i], hz, 1.0).band;
        sum += 0.5 * (l * l + r * r);
    }
    return 10.0 * std::log10(sum / static_cast<double>(b - a) + 1e-24);
}

bool write_wav(const Bus& bus, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(song_samples * 4);
    auto u32 = [&](std::uint32_t v) {
        const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        out.write(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
        out.write(b, 2);
    };
    out.write("RIFF", 4);
    u32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(sample_rate);
    u32(sample_rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(data_bytes);
    // Triangular dither from a fixed seed keeps the fades smooth and the file reproducible.
    Rng rng = rng_for(0, 99);
    for (long i = 0; i < song_samples; ++i) {
        for (float x : {bus.left[i], bus.right[i]}) {
            const double dither = 0.5 * (noise(rng) + noise(rng));
            const long v = std::lround(std::clamp(x * 32767.0 + dither, -32768.0, 32767.0));
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zuno-soundtrack out.wav [before-limiter.wav]\n");
        return 2;
    }
    Stems s = compose();
    std::printf("stems, RMS dBFS over beats 89-217: kick %.1f drums %.1f bass %.1f arp %.1f pad %.1f lead %.1f "
                "bells %.1f fx %.1f\n",
                db(rms(s.kick, 89, 217)), db(rms(s.drums, 89, 217)), db(rms(s.bass, 89, 217)), db(rms(s.arp, 89, 217)),
                db(rms(s.pad, 89, 217)), db(rms(s.lead, 89, 217)), db(rms(s.bells, 89, 217)), db(rms(s.fx, 89, 217)));
    // How far the music box stands over the rest in its own band (around 1.6 kHz) where it carries
    // the hook alone: the breakdown and the outro.
    for (const auto& [from, to] : {std::pair{218.0, 278.0}, std::pair{330.0, 348.0}}) {
        Bus rest = make_bus();
        const std::pair<const Bus*, double> others[] = {
            {&s.kick, kick_level}, {&s.drums, drums_level}, {&s.backbeat, backbeat_level}, {&s.bass, bass_level},
            {&s.arp, arp_level},   {&s.pad, pad_level},     {&s.lead, lead_level},         {&s.fx, fx_level}};
        for (const auto& [bus, level] : others) mix_into(rest, *bus, level);
        std::printf("beats %.0f-%.0f: music box %.1f dB over the rest around 1.6 kHz (dry, before effects)\n", from, to,
                    band_db(s.bells, from, to, 1600.0) + db(bells_level) - band_db(rest, from, to, 1600.0));
    }
    Bus master = mix(s);
    std::printf("before limiting: true peak %.2f dBFS\n", db(true_peak(master)));
    if (argc == 3) {
        Bus quieter = make_bus();
        mix_into(quieter, master, 0.25);
        if (!write_wav(quieter, argv[2])) {
            std::fprintf(stderr, "zuno-soundtrack: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    const std::vector<float> before = block_peaks(master);
    const double reduction = limit(master, ceiling);
    std::printf("limiter: deepest reduction %.2f dB, true peak after %.2f dBFS\n", db(reduction), db(true_peak(master)));
    const std::vector<float> after = block_peaks(master);
    std::printf("limiter: more than 1 dB off for %.0f%% of the landscape, %.0f%% of the first groove, %.0f%% of the "
                "second\n",
                share_limited(before, after, 57, 88), share_limited(before, after, 88, 217),
                share_limited(before, after, 280, 329));
    static constexpr double sections[][2] = {{0, 26}, {26, 57}, {57, 88}, {88, 217}, {217, 280}, {280, 329}, {329, 360}};
    for (const auto& sec : sections)
        std::printf("beats %3.0f-%3.0f: RMS %.1f dBFS\n", sec[0], sec[1], db(rms(master, sec[0], sec[1])));
    if (!write_wav(master, argv[1])) {
        std::fprintf(stderr, "zuno-soundtrack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
