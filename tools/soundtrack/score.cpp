#include "score.hpp"

#include <algorithm>
#include <array>
#include <cmath>

// A minor, 100 beats per minute. Bars start on beats 1, 5, 9, ... so that the drop (beat 57), the
// breakdown (217) and the outro (329) fall on downbeats; beat 0 is a pickup, and the grooves are
// entered with a pickup kick on the last beat of a bar (88 and 280).

namespace {

struct Chord {
    int root;                 // bass note
    std::array<int, 4> pad;   // voicing, led smoothly from chord to chord
    std::array<int, 4> arp;   // tones the arpeggio cycles through
};

// i - VI - III - VII
constexpr std::array<Chord, 4> chords = {{
    {33, {57, 60, 64, 67}, {69, 72, 76, 81}},  // A minor seventh
    {29, {53, 57, 60, 64}, {65, 69, 72, 77}},  // F major seventh
    {36, {55, 60, 64, 67}, {67, 72, 76, 79}},  // C major
    {31, {55, 59, 62, 67}, {67, 71, 74, 79}},  // G major
}};
constexpr int am = 0, fm = 1, cm = 2, gm = 3;

constexpr long bar_step(int bar) { return (1 + 4L * bar) * 4; }
constexpr long beat_step(double beat) { return std::lround(beat * 4.0); }

const Chord& chord_of(int bar) {
    // The tape intro lingers on each chord for longer; from the build-up on, one chord per bar and
    // the cycle lands on A minor at the drop (bar 14).
    static constexpr std::array<int, 6> intro = {am, am, fm, fm, cm, gm};
    if (bar < 0) return chords[am];
    if (bar < 6) return chords[intro[bar]];
    return chords[((bar - 14) % 4 + 4) % 4];
}

struct Note {
    int step, length, note;
};
using Phrase = std::vector<Note>;

// Four-bar lead phrases over Am - F - C - G, steps counted from the phrase's first downbeat.
const Phrase phrase_a = {{0, 6, 76},  {6, 2, 74},  {8, 4, 72},  {12, 2, 71}, {14, 2, 72},  // Am
                         {16, 8, 69}, {24, 2, 67}, {26, 2, 69}, {28, 4, 72},               // F
                         {32, 6, 79}, {38, 4, 76}, {42, 2, 74}, {44, 4, 72},               // C
                         {48, 8, 74}, {56, 2, 76}, {58, 2, 74}, {60, 4, 71}};              // G
const Phrase phrase_b = {{0, 6, 76},  {6, 2, 79},  {8, 8, 81},                             // Am
                         {16, 4, 81}, {20, 2, 79}, {22, 2, 77}, {24, 6, 76}, {30, 2, 72},  // F
                         {32, 6, 76}, {38, 2, 74}, {40, 4, 72}, {44, 4, 76},               // C
                         {48, 6, 74}, {54, 2, 76}, {56, 8, 71}};                           // G
const Phrase phrase_c = {{0, 4, 81},  {4, 4, 79},  {8, 4, 76},  {12, 4, 79},               // Am
                         {16, 8, 77}, {24, 4, 76}, {28, 4, 72},                            // F
                         {32, 4, 76}, {36, 4, 79}, {40, 8, 84},                            // C
                         {48, 6, 83}, {54, 2, 81}, {56, 8, 79}};                           // G

// The diatonic third below a note of A minor, for the harmony voice.
int third_below(int note) {
    static constexpr std::array<bool, 12> in_scale = {true, false, true, false, true, true,
                                                      false, true, false, true, false, true};
    int n = note, steps = 0;
    while (steps < 2) {
        --n;
        if (in_scale[(n % 12 + 12) % 12]) ++steps;
    }
    return n;
}

void play_phrase(Stems& s, int bar, const Phrase& phrase, double gain, bool harmony, int notes = 100) {
    const long origin = bar_step(bar);
    int previous = phrase.front().note;
    int previous_end = -1;
    for (int k = 0; k < std::min<int>(notes, static_cast<int>(phrase.size())); ++k) {
        const Note& n = phrase[k];
        const long start = step_at(origin + n.step);
        const long length = step_at(n.length) - sample_rate / 40;
        // Glide only between notes that touch, like a monophonic synth played legato.
        const int from = previous_end == n.step ? previous : n.note;
        play_lead(s.lead, start, length, n.note, from, gain);
        if (harmony) play_lead(s.lead, start, length, third_below(n.note), third_below(from), gain * 0.5);
        previous = n.note;
        previous_end = n.step + n.length;
    }
}

void pad_chord(Stems& s, long from_step, long to_step, const Chord& chord, double gain, const Curve& cutoff,
               const Curve& wobble) {
    for (int note : chord.pad) play_pad(s.pad, step_at(from_step), step_at(to_step - from_step), note, gain, cutoff, wobble);
}

// Sixteenth-note arpeggio over [from_step, to_step); the cutoff and level follow their curves.
void arpeggio(Stems& s, long from_step, long to_step, const Curve& cutoff, const Curve& level) {
    static constexpr std::array<int, 8> order = {0, 1, 2, 3, 1, 2, 3, 2};
    for (long step = from_step; step < to_step; ++step) {
        const int bar = static_cast<int>((step / 4 - 1) / 4);
        const long at = step_at(step);
        const long in_bar = step - bar_step(bar);
        const int note = chord_of(bar).arp[order[in_bar % 8]];
        const double accent = in_bar % 4 == 0 ? 1.0 : 0.8;
        play_pluck(s.arp, at, step_samples * 7 / 10, note, level[at] * accent, cutoff[at]);
    }
}

void kick(Stems& s, long step, double gain, double brightness, bool ducks = true) {
    play_kick(s.kick, step_at(step), gain, brightness);
    if (ducks) s.kicks.push_back(step_at(step));
}

// Hats of one bar: closed sixteenths with open hats on the off-beat eighths.
void hats(Stems& s, int bar, double gain) {
    for (int k = 0; k < 16; ++k) {
        const long at = step_at(bar_step(bar) + k);
        const double pan = (k % 2 == 0) ? -0.25 : 0.3;
        if (k % 4 == 2)
            play_hat(s.drums, at, gain * 1.6, 0.09, 0.15);
        else
            play_hat(s.drums, at, gain * (k % 2 == 0 ? 0.8 : 0.55), 0.025, pan);
    }
}

void groove_bar(Stems& s, int bar, const Curve& bass_cutoff, bool fill) {
    const long origin = bar_step(bar);
    const Chord& chord = chord_of(bar);
    for (int beat = 0; beat < 4; ++beat) {
        const long step = origin + 4 * beat;
        kick(s, step, 1.0, 1.0);
        // Galloping sixteenths with the octave on the third.
        static constexpr std::array<int, 4> octave = {0, 0, 12, 0};
        static constexpr std::array<double, 4> accent = {0.9, 0.6, 0.75, 0.6};
        for (int k = 0; k < 4; ++k) {
            const long at = step_at(step + k);
            play_bass(s.bass, at, step_samples * 3 / 4, chord.root + octave[k], accent[k], bass_cutoff[at]);
        }
    }
    for (long backbeat : {origin + 4, origin + 12}) {
        play_snare(s.drums, step_at(backbeat), 0.55, 1.0);
        play_clap(s.drums, step_at(backbeat), 0.45);
    }
    hats(s, bar, 0.12);
    if (fill)
        for (int k = 13; k < 16; ++k) play_snare(s.drums, step_at(origin + k), 0.25 + 0.1 * (k - 13), 1.0 + 0.05 * (k - 13));
}

// The half-time landscape groove after the drop: kick on 1 and the "and" of 3, snare on 3.
void halftime_bar(Stems& s, int bar) {
    const long origin = bar_step(bar);
    const Chord& chord = chord_of(bar);
    kick(s, origin, 1.0, 1.0);
    kick(s, origin + 10, 0.85, 0.8);
    play_snare(s.drums, step_at(origin + 8), 0.6, 1.0);
    play_clap(s.drums, step_at(origin + 8), 0.35);
    for (int k = 0; k < 16; k += 2) {
        play_hat(s.drums, step_at(origin + k), (k % 4 == 2) ? 0.15 : 0.08, 0.03, (k % 4 == 2) ? 0.3 : -0.3);
        const int note = chord.root + ((k == 6 || k == 14) ? 12 : 0);
        play_bass(s.bass, step_at(origin + k), step_samples * 17 / 10, note, 0.85, 520.0);
    }
}

void bells_bar(Stems& s, int bar, double gain) {
    const Chord& chord = chord_of(bar);
    const long origin = bar_step(bar);
    play_bell(s.bells, step_at(origin), chord.arp[3], gain, -0.45);
    play_bell(s.bells, step_at(origin + 6), chord.arp[2], gain * 0.7, 0.45);
    play_bell(s.bells, step_at(origin + 12), chord.arp[1], gain * 0.8, 0.1);
}

}  // namespace

Stems compose() {
    Stems s{make_bus(), make_bus(), make_bus(), make_bus(), make_bus(), make_bus(), make_bus(), make_bus(), {}};

    // Automation over the whole song, in beats.
    const Curve wobble = make_curve({{0, 1}, {17, 1}, {21, 0}}, false);
    const Curve pad_cutoff = make_curve({{0, 700}, {25, 900}, {56.5, 4500}, {57, 2600}, {89, 3000}, {217, 3000},
                                         {218, 1500}, {249, 1800}, {280, 6000}, {281, 3000}, {329, 3000},
                                         {345, 2000}, {360, 900}},
                                        true);
    const Curve arp_cutoff = make_curve({{26, 250}, {56.75, 6000}, {57, 2400}, {89, 3200}, {217, 3200}, {249, 300},
                                         {280, 5000}, {281, 3200}, {329, 3200}, {345, 450}},
                                        true);
    const Curve arp_level = make_curve({{26, 0.3}, {56.75, 0.75}, {57, 0.6}, {217, 0.6}, {249, 0.25},
                                        {280, 0.65}, {281, 0.6}, {329, 0.6}, {345, 0.3}},
                                       false);
    const Curve bass_cutoff = make_curve({{41, 180}, {56.5, 900}, {89, 600}, {217, 800}, {249, 200}, {280, 700},
                                          {281, 650}, {329, 850}, {345, 300}},
                                         true);
    const Curve hiss = make_curve({{0, 0.0}, {0.02, 0.06}, {20, 0.06}, {26, 0.012}, {340, 0.012}, {358, 0.0}},
                                  false);
    add_hiss(s.fx, hiss);

    // Beats 0-24: the tape starts. A muffled thump on beat 0, a wobbling detuned pad over the
    // hiss, and from the title cards on (beat 9) a lazy beat and a music-box figure.
    kick(s, 0, 0.75, 0.0, false);
    pad_chord(s, 0, bar_step(2), chords[am], 0.5, pad_cutoff, wobble);
    pad_chord(s, bar_step(2), bar_step(4), chords[fm], 0.5, pad_cutoff, wobble);
    pad_chord(s, bar_step(4), bar_step(5), chords[cm], 0.5, pad_cutoff, wobble);
    pad_chord(s, bar_step(5), bar_step(6), chords[gm], 0.5, pad_cutoff, wobble);
    for (int bar = 2; bar < 6; ++bar) {
        kick(s, bar_step(bar), 0.6, 0.0, false);
        kick(s, bar_step(bar) + 10, 0.35, 0.0, false);
        play_clap(s.drums, step_at(bar_step(bar) + 8), 0.22);
        bells_bar(s, bar, 0.2);
        if (bar >= 4)
            for (int k = 2; k < 16; k += 4) play_hat(s.drums, step_at(bar_step(bar) + k), 0.06, 0.05, 0.2);
    }

    // Beats 25-56: build-up under the logo. The arpeggio enters on beat 26 behind a closed filter
    // that opens all the way to the drop; bass and a four-on-the-floor kick join at beat 41, a snare
    // roll speeds up from beat 45 and a noise riser climbs; the last half beat is held back.
    for (int bar = 6; bar < 14; ++bar) pad_chord(s, bar_step(bar), bar_step(bar + 1), chord_of(bar), 0.75, pad_cutoff, wobble);
    arpeggio(s, beat_step(26), beat_step(56.5), arp_cutoff, arp_level);
    for (int beat = 33; beat < 57; ++beat)
        play_hat(s.drums, step_at(beat_step(beat + 0.5)), 0.04 + 0.08 * (beat - 33) / 24.0, 0.04, 0.2);
    for (int beat = 41; beat < 57; ++beat) {
        const double x = (beat - 41) / 15.0;
        kick(s, beat_step(beat), 0.6 + 0.35 * x, 0.2 + 0.8 * x);
        for (int k = 0; k < 4; k += 2) {
            if (beat == 56 && k == 2) break;
            const long at = step_at(beat_step(beat) + k);
            play_bass(s.bass, at, step_samples * 17 / 10, chord_of((beat - 1) / 4).root, 0.55 + 0.3 * x, bass_cutoff[at]);
        }
    }
    for (long step = beat_step(45); step < beat_step(57); ++step) {
        const double beat = step / 4.0;
        const int every = beat < 49 ? 4 : beat < 53 ? 2 : 1;
        if (step % every != 0) continue;
        const double x = (beat - 45.0) / 12.0;
        play_snare(s.drums, step_at(step), 0.15 + 0.4 * x, 0.9 + 0.4 * x);
    }
    play_riser(s.fx, step_at(beat_step(41)), step_at(beat_step(16)), 0.4);

    // Beat 57, the drop, and the landscape: bass and arpeggio over a half-time beat.
    play_crash(s.fx, step_at(beat_step(57)), 0.75);
    for (int bar = 14; bar < 22; ++bar) {
        pad_chord(s, bar_step(bar), bar_step(bar + 1), chord_of(bar), 0.7, pad_cutoff, wobble);
        if (bar < 21) halftime_bar(s, bar);
    }
    arpeggio(s, beat_step(57), beat_step(217), arp_cutoff, arp_level);
    {
        // Bar 21 (beats 85-88) turns into a fill that lands the pickup kick on beat 88.
        const long origin = bar_step(21);
        const Chord& chord = chord_of(21);
        kick(s, origin, 1.0, 1.0);
        kick(s, origin + 6, 0.8, 0.8);
        for (int k = 0; k < 12; k += 2) play_bass(s.bass, step_at(origin + k), step_samples * 17 / 10, chord.root, 0.85, 520.0);
        static constexpr std::array<double, 4> toms = {150.0, 120.0, 95.0, 75.0};
        for (int k = 8; k < 12; ++k) play_tom(s.drums, step_at(origin + k), 0.6, toms[k - 8], -0.4 + 0.25 * (k - 8));
        play_snare(s.drums, step_at(origin + 4), 0.5, 1.0);
        kick(s, origin + 12, 1.0, 1.0);
        for (int k = 12; k < 16; ++k) {
            play_snare(s.drums, step_at(origin + k), 0.35 + 0.1 * (k - 12), 1.1);
            play_bass(s.bass, step_at(origin + k), step_samples * 3 / 4, chord.root + (k % 2) * 12, 0.8, 600.0);
        }
    }

    // Beats 89-216: the full groove, a kick on every beat; the lead comes in after eight bars.
    for (int bar = 22; bar < 54; ++bar) {
        pad_chord(s, bar_step(bar), bar_step(bar + 1), chord_of(bar), 0.6, pad_cutoff, wobble);
        groove_bar(s, bar, bass_cutoff, (bar - 22) % 8 == 7);
        if ((bar - 22) % 8 == 0) play_crash(s.fx, step_at(bar_step(bar)), 0.6);
    }
    play_phrase(s, 30, phrase_a, 0.5, false);
    play_phrase(s, 34, phrase_b, 0.5, false);
    play_phrase(s, 38, phrase_c, 0.5, false);
    play_phrase(s, 42, phrase_b, 0.5, true);
    play_phrase(s, 46, phrase_a, 0.5, true);
    play_phrase(s, 50, phrase_b, 0.5, true);

    // Beats 217-280: breakdown under the bouncing ball. The last groove kick and a crash open it;
    // then a drum thud on every even beat, where the ball touches down, panned along its path.
    kick(s, beat_step(217), 1.0, 1.0);
    play_crash(s.fx, step_at(beat_step(217)), 0.6);
    for (int beat = 218; beat < 280; beat += 2) {
        const double x = (beat - 217.0) / 63.0 * 2.0 - 1.0;
        play_tom(s.drums, step_at(beat_step(beat)), 1.1, 75.0, 0.6 * x);
        s.kicks.push_back(step_at(beat_step(beat)));
        play_clap(s.drums, step_at(beat_step(beat)), 0.18);
    }
    for (int bar = 54; bar < 70; ++bar) {
        const Chord& chord = chord_of(bar);
        pad_chord(s, bar_step(bar), bar_step(bar + 1), chord, 0.9, pad_cutoff, wobble);
        if (bar < 62) {
            play_bass(s.bass, step_at(bar_step(bar)), step_at(15), chord.root, 0.45, 220.0);
            bells_bar(s, bar, 0.18);
        } else {
            for (int k = 0; k < 16; k += 2) {
                const long at = step_at(bar_step(bar) + k);
                play_bass(s.bass, at, step_samples * 17 / 10, chord.root, 0.7, bass_cutoff[at]);
            }
            hats(s, bar, 0.03 + 0.07 * (bar - 62) / 7.0);
        }
    }
    arpeggio(s, bar_step(62), beat_step(280), arp_cutoff, arp_level);
    play_phrase(s, 62, phrase_a, 0.35, false);
    play_phrase(s, 66, phrase_b, 0.4, false);
    for (long step = bar_step(68); step < beat_step(280); ++step) {
        const double beat = step / 4.0;
        if (beat < 277 && step % 2 != 0) continue;
        const double x = (beat - 273.0) / 7.0;
        play_snare(s.drums, step_at(step), 0.2 + 0.5 * x, 0.95 + 0.35 * x);
    }
    play_riser(s.fx, step_at(beat_step(265)), step_at(beat_step(16)), 0.5);
    kick(s, beat_step(280), 1.0, 1.0);

    // Beats 281-328: the full groove again, with the high lead and its harmony.
    for (int bar = 70; bar < 82; ++bar) {
        pad_chord(s, bar_step(bar), bar_step(bar + 1), chord_of(bar), 0.6, pad_cutoff, wobble);
        groove_bar(s, bar, bass_cutoff, bar == 77 || bar == 81);
        if (bar == 70 || bar == 78) play_crash(s.fx, step_at(bar_step(bar)), 0.6);
    }
    arpeggio(s, bar_step(70), beat_step(345), arp_cutoff, arp_level);
    play_phrase(s, 70, phrase_c, 0.5, true);
    play_phrase(s, 74, phrase_b, 0.5, true);
    play_phrase(s, 78, phrase_a, 0.5, true);

    // Beats 329-360: outro. The groove thins out to kicks on the downbeats while the arpeggio's
    // filter closes; a final hit on beat 345 rings out and the tape fades before beat 360.
    kick(s, beat_step(329), 1.0, 1.0);
    play_crash(s.fx, step_at(beat_step(329)), 0.6);
    for (int bar = 82; bar < 86; ++bar) {
        const Chord& chord = chord_of(bar);
        const double x = (bar - 82) / 4.0;
        pad_chord(s, bar_step(bar), bar_step(bar + 1), chord, 0.7, pad_cutoff, wobble);
        if (bar > 82) kick(s, bar_step(bar), 0.8 - 0.15 * x, 0.7);
        for (int k = 0; k < 16; k += 2) {
            const long at = step_at(bar_step(bar) + k);
            play_bass(s.bass, at, step_samples * 17 / 10, chord.root + ((k == 6 || k == 14) ? 12 : 0), 0.75 - 0.3 * x,
                      bass_cutoff[at]);
            if (k % 4 == 2) play_hat(s.drums, at, 0.14 * (1.0 - x), 0.08, 0.2);
        }
        play_clap(s.drums, step_at(bar_step(bar) + 8), 0.3 * (1.0 - x));
    }
    play_phrase(s, 82, phrase_b, 0.4, false, 3);
    play_phrase(s, 84, phrase_a, 0.35, false, 4);
    {
        const long end = bar_step(86);
        kick(s, end, 1.0, 1.0);
        play_crash(s.fx, step_at(end), 0.8);
        pad_chord(s, end, end + 40, chords[am], 0.9, pad_cutoff, wobble);
        play_bass(s.bass, step_at(end), step_at(24), chords[am].root, 0.8, 300.0);
        play_lead(s.lead, step_at(end), step_at(16), 69, 69, 0.45);
        play_bell(s.bells, step_at(end), 81, 0.25, -0.3);
        play_bell(s.bells, step_at(end + 2), 76, 0.18, 0.3);
    }
    return s;
}
