#include "score.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "cues.hpp"

// A minor, 100 beats per minute. Bars start on beats 1, 5, 9, ... so that the landscape (beat 57),
// the breakdown (217) and the outro (329) fall on downbeats; beat 0 is a pickup, and the grooves
// are entered with a pickup kick on the last beat of a bar (88 and 280). Every moment where the
// picture cuts is taken from the cue table; the flash's hit comes half a beat before bar 14, an
// anticipated downbeat, because the flash is drawn from raw beat 56.5 on.

namespace {

struct Chord {
    int root;                 // bass note
    std::array<int, 4> pad;   // voicing, led smoothly from chord to chord
    std::array<int, 4> arp;   // tones the arpeggio cycles through
};

constexpr std::array<Chord, 7> chords = {{
    {33, {57, 60, 64, 67}, {69, 72, 76, 81}},  // A minor seventh
    {29, {53, 57, 60, 64}, {65, 69, 72, 77}},  // F major seventh
    {36, {55, 60, 64, 67}, {67, 72, 76, 79}},  // C major
    {31, {55, 59, 62, 67}, {67, 71, 74, 79}},  // G major
    {38, {53, 57, 60, 62}, {62, 65, 69, 72}},  // D minor seventh
    {40, {52, 56, 59, 64}, {64, 68, 71, 76}},  // E major, the dominant that pulls back to A minor
    {40, {55, 59, 62, 64}, {64, 67, 71, 76}},  // E minor
}};
constexpr int am = 0, fm = 1, cm = 2, gm = 3, dm = 4, ee = 5, em = 6;

constexpr long bar_step(int bar) { return (1 + 4L * bar) * 4; }
constexpr long beat_step(double beat) { return std::lround(beat * 4.0); }
long cue_sample(CueId id) { return std::lround(cue(id) * beat_samples); }

// The B part, a second progression: D minor - A minor - F - E, then D minor - F - G - E.
bool in_b_part(int bar) { return (bar >= 30 && bar < 38) || (bar >= 46 && bar < 54) || (bar >= 74 && bar < 78); }

// The first groove's third phrase, the A part again over a new progression that climbs from the
// sixth: F - G - E minor - A minor, then F - G - E - A minor. Its fourth phrase, the B part again,
// climbs from D minor to G before it turns to the dominant.
bool in_a_lift(int bar) { return bar >= 38 && bar < 46; }
bool in_b_climb(int bar) { return bar >= 46 && bar < 54; }
// The second groove's last four bars: everything a whole tone up, in B minor, until the outro
// falls back to A minor.
constexpr int lift_first_bar = 78, lift_end_bar = 82, key_lift = 2;
bool in_key_lift(int bar) { return bar >= lift_first_bar && bar < lift_end_bar; }

const Chord& chord_in_a_minor(int bar) {
    static constexpr std::array<int, 6> intro = {am, am, fm, fm, cm, gm};
    static constexpr std::array<int, 4> a_part = {am, fm, cm, gm};
    static constexpr std::array<int, 8> a_lift = {fm, gm, em, am, fm, gm, ee, am};
    static constexpr std::array<int, 8> b_part = {dm, am, fm, ee, dm, fm, gm, ee};
    static constexpr std::array<int, 8> b_climb = {dm, em, fm, gm, fm, gm, ee, ee};
    static constexpr std::array<int, 8> slow = {am, am, fm, fm, cm, cm, gm, gm};
    if (bar < 0) return chords[am];
    if (bar < 6) return chords[intro[bar]];
    if (bar >= 54 && bar < 62) return chords[slow[bar - 54]];
    if (in_a_lift(bar)) return chords[a_lift[bar - 38]];
    if (in_b_climb(bar)) return chords[b_climb[bar - 46]];
    if (in_b_part(bar)) {
        const int first = bar < 38 ? 30 : bar < 54 ? 46 : 74;
        return chords[b_part[(bar - first) % 8]];
    }
    return chords[a_part[((bar - 14) % 4 + 4) % 4]];
}

Chord chord_of(int bar) {
    Chord chord = chord_in_a_minor(bar);
    if (!in_key_lift(bar)) return chord;
    chord.root += key_lift;
    for (int& n : chord.pad) n += key_lift;
    for (int& n : chord.arp) n += key_lift;
    return chord;
}

struct Note {
    int step, length, note;
};
using Phrase = std::vector<Note>;

// The hook: a one-bar motif, A A B A over A minor - F - C - G. It starts a sixteenth after the
// downbeat, so that at the drop its first note lands just after the landscape comes in.
const Phrase hook = {
    {1, 1, 76},  {2, 2, 81},  {4, 1, 79},  {5, 3, 76},  {8, 2, 74},  {10, 6, 76},               // a
    {17, 1, 76}, {18, 2, 81}, {20, 1, 79}, {21, 3, 76}, {24, 2, 74}, {26, 6, 76},               // a
    {33, 1, 79}, {34, 2, 84}, {36, 1, 83}, {37, 3, 79}, {40, 2, 76}, {42, 6, 79},               // b
    {49, 1, 76}, {50, 2, 81}, {52, 1, 79}, {53, 3, 76}, {56, 2, 74}, {58, 6, 71}};              // a'
// The hook again with turns and a climb at the end of each motif.
const Phrase hook_turns = {
    {1, 1, 76},  {2, 1, 81},  {3, 1, 83},  {4, 1, 81},  {5, 3, 76},  {8, 2, 74},  {10, 2, 76}, {12, 4, 79},
    {17, 1, 76}, {18, 2, 81}, {20, 1, 79}, {21, 3, 76}, {24, 2, 74}, {26, 6, 72},
    {33, 1, 79}, {34, 1, 84}, {35, 1, 86}, {36, 1, 84}, {37, 3, 79}, {40, 2, 76}, {42, 2, 79}, {44, 4, 84},
    {49, 1, 83}, {50, 2, 81}, {52, 1, 79}, {53, 3, 76}, {56, 2, 74}, {58, 6, 71}};
// The B part's melody, over its own progression: falling lines that end on the leading tone.
const Phrase b_melody = {
    {0, 3, 77},  {3, 3, 76},  {6, 2, 74},  {8, 4, 72},  {12, 4, 74},
    {16, 3, 76}, {19, 3, 72}, {22, 2, 69}, {24, 8, 72},
    {32, 3, 77}, {35, 3, 76}, {38, 2, 77}, {40, 4, 81}, {44, 4, 79},
    {48, 6, 80}, {54, 2, 76}, {56, 4, 71}, {60, 4, 68}};
// Long counter-lines above the hook, one over each progression.
const Phrase counter_a = {{0, 8, 84},  {8, 8, 83},  {16, 8, 81}, {24, 8, 84},
                          {32, 8, 79}, {40, 8, 76}, {48, 8, 79}, {56, 8, 83}};
const Phrase counter_b = {{0, 8, 81},  {8, 8, 77},  {16, 8, 76}, {24, 8, 72},
                          {32, 8, 81}, {40, 8, 84}, {48, 8, 83}, {56, 8, 80}};

// The second groove's new material. The lead calls with the first half of each of the hook's
// motifs and the square lead answers with a line of its own.
Phrase hook_calls() {
    Phrase calls;
    for (const Note& n : hook)
        if (n.step % 16 < 8) calls.push_back(n);
    return calls;
}
const Phrase answer = {
    {8, 1, 84},  {9, 1, 83},  {10, 2, 81}, {12, 2, 79}, {14, 2, 76},  // over A minor
    {24, 2, 77}, {26, 1, 76}, {27, 1, 77}, {28, 4, 81},               // F
    {40, 1, 88}, {41, 1, 86}, {42, 2, 84}, {44, 2, 83}, {46, 2, 79},  // C
    {56, 2, 83}, {58, 2, 86}, {60, 4, 79}};                           // G
// A syncopated line over the B progression, in the place of the first groove's B melody.
const Phrase b_answer = {
    {0, 3, 81},  {3, 3, 77},  {6, 2, 74},  {8, 2, 77},  {10, 2, 81}, {12, 4, 84},
    {16, 3, 84}, {19, 3, 81}, {22, 2, 76}, {24, 2, 81}, {26, 2, 79}, {28, 4, 76},
    {32, 3, 77}, {35, 3, 81}, {38, 2, 84}, {40, 2, 86}, {42, 2, 84}, {44, 4, 81},
    {48, 3, 80}, {51, 3, 83}, {54, 2, 86}, {56, 4, 83}, {60, 4, 80}};

// The diatonic third below a note of A minor, for harmony voices; under the E major chord's
// G sharp it is the E.
int third_below(int note) {
    if ((note % 12 + 12) % 12 == 8) return note - 4;
    static constexpr std::array<bool, 12> in_scale = {true, false, true, false, true, true,
                                                      false, true, false, true, false, true};
    int n = note, steps = 0;
    while (steps < 2) {
        --n;
        if (in_scale[(n % 12 + 12) % 12]) ++steps;
    }
    return n;
}

struct Voice {
    double gain = 0.5, brightness = 1.0, pan = 0.0;
    int transpose = 0;
    bool harmony = false;
    int stretch = 1;  // 2 plays the phrase at half speed
};

// A phrase on the lead from `origin` (a sixteenth step), steps counted from its first downbeat.
void play_phrase(Stems& s, long origin, const Phrase& phrase, const Voice& v, int from_note = 0, int to_note = 1000) {
    int previous = phrase.front().note;
    int previous_end = -1;
    for (int k = from_note; k < std::min<int>(to_note, static_cast<int>(phrase.size())); ++k) {
        const Note& n = phrase[k];
        const long start = step_at(origin + n.step * v.stretch);
        const long length = step_at(n.length * v.stretch) - sample_rate / 40;
        // Glide only between notes that touch, like a monophonic synth played legato.
        const int from = previous_end == n.step ? previous : n.note;
        const int note = n.note + v.transpose, from_t = from + v.transpose;
        play_lead(s.lead, start, length, note, from_t, v.gain, v.brightness, v.pan);
        if (v.harmony)
            play_lead(s.lead, start, length, third_below(note), third_below(from_t), v.gain * 0.55, v.brightness * 0.7,
                      -v.pan - 0.3);
        previous = n.note;
        previous_end = n.step + n.length;
    }
}

// The same phrase on the music box (the bells), from any sample.
void bell_phrase(Stems& s, long origin_sample, const Phrase& phrase, double gain, int transpose, int stretch) {
    for (std::size_t k = 0; k < phrase.size(); ++k) {
        const Note& n = phrase[k];
        play_bell(s.bells, origin_sample + step_at(n.step * stretch), n.note + transpose, gain, k % 2 == 0 ? -0.35 : 0.35);
    }
}

void pad_chord(Stems& s, long from_step, long to_step, const Chord& chord, double gain, const Curve& cutoff,
               const Curve& wobble) {
    for (int note : chord.pad) play_pad(s.pad, step_at(from_step), step_at(to_step - from_step), note, gain, cutoff, wobble);
}

void pad_bars(Stems& s, int from_bar, int to_bar, double gain, const Curve& cutoff, const Curve& wobble) {
    for (int bar = from_bar; bar < to_bar; ++bar)
        pad_chord(s, bar_step(bar), bar_step(bar + 1), chord_of(bar), gain, cutoff, wobble);
}

// Sixteenth-note arpeggio over [from_step, to_step), bouncing between the speakers; the cutoff and
// level follow their curves. `pattern` picks the order of the chord tones.
void arpeggio(Stems& s, long from_step, long to_step, const Curve& cutoff, const Curve& level, int pattern) {
    static constexpr std::array<std::array<int, 8>, 3> orders = {{
        {0, 1, 2, 3, 1, 2, 3, 2},  // rolling
        {0, 2, 1, 3, 2, 0, 3, 1},  // skipping
        {0, 3, 0, 2, 0, 3, 1, 3},  // pedal on the root, octave leaps
    }};
    for (long step = from_step; step < to_step; ++step) {
        const int bar = static_cast<int>((step / 4 - 1) / 4);
        const long at = step_at(step);
        const long in_bar = step - bar_step(bar);
        const int note = chord_of(bar).arp[orders[pattern][in_bar % 8]];
        const double accent = in_bar % 4 == 0 ? 1.0 : in_bar % 2 == 0 ? 0.85 : 0.7;
        play_pluck(s.arp, at, step_samples * 7 / 10, note, level[at] * accent, cutoff[at], step % 2 == 0 ? -0.45 : 0.45);
    }
}

void kick(Stems& s, long step, double gain, double brightness, bool ducks = true) {
    play_kick(s.kick, step_at(step), gain, brightness);
    if (ducks) s.kicks.push_back(step_at(step));
}

// Snare and clap into a gated room of 190 ms, as 1980s records have it: the backbeat stands over
// the kick-only beats.
void backbeat(Stems& s, long step, double gain) {
    play_snare(s.backbeat, step_at(step), 1.0 * gain, 1.0);
    play_clap(s.drums, step_at(step), 0.6 * gain);
    play_gated_room(s.backbeat, step_at(step), 0.55 * gain, 0.19);
}

enum class Groove {
    drop,    // offbeat bass, the landscape's first eight bars
    main,    // galloping bass under the pulsing floor
    second,  // octave bass, ride, rim clave and ghost snares: the return after the ball
};

// The first groove's first phrase keeps its hats closed; the open ones come with its second.
bool open_hats(int bar, Groove groove) { return groove != Groove::main || bar >= 30; }

// How hard the band plays the first groove's backbeat, phrase by phrase: lighter in its first,
// full from its third.
double first_groove_drive(int bar) { return bar < 30 ? 0.85 : bar < 38 ? 0.92 : 1.0; }

// Hats of one bar's steps [first, last): closed sixteenths with open hats on the off-beat eighths;
// the second groove has its own pattern, accents on the last sixteenth of each beat and a ride.
void hats(Stems& s, int bar, double gain, Groove groove, int first = 0, int last = 16) {
    for (int k = first; k < last; ++k) {
        const long at = step_at(bar_step(bar) + k);
        const double pan = (k % 2 == 0) ? -0.3 : 0.35;
        if (groove == Groove::second) {
            if (bar < 81) play_hat(s.drums, at, gain * (k % 2 == 0 ? 0.2 : 0.32), 0.012, -pan * 2.0);  // a shaker
            if (k % 4 == 2) play_hat(s.drums, at, gain * 1.4, 0.12, 0.25);
            else play_hat(s.drums, at, gain * (k % 4 == 3 ? 0.95 : 0.45), 0.02, pan);
            if (k % 4 == 0) play_hat(s.drums, at, gain * 0.9, 0.35, -0.5);  // ride
            continue;
        }
        if (k % 4 == 2 && open_hats(bar, groove))
            play_hat(s.drums, at, gain * 1.7, 0.09, 0.15);
        else if (groove != Groove::drop || k % 2 == 0)
            play_hat(s.drums, at, gain * (k % 2 == 0 ? 0.8 : 0.5), 0.025, pan);
        if (groove == Groove::main && in_b_part(bar) && k % 4 == 0) play_hat(s.drums, at, gain * 0.6, 0.3, 0.5);
        if (groove == Groove::main && bar >= 46 && bar < 52)
            play_hat(s.drums, at, gain * (k % 2 == 0 ? 0.2 : 0.32), 0.012, -pan * 2.0);  // a shaker
    }
}

// Drum fill over the last beat (short) or the last two beats (long) of a bar.
void fill(Stems& s, int bar, bool long_fill) {
    const long origin = bar_step(bar);
    if (long_fill) {
        // Short toms, and none on the last beat or the sixteenth before it: that beat belongs to
        // the kick, and a ringing tom under it would smear its front edge.
        static constexpr std::array<double, 8> toms = {196.0, 175.0, 147.0, 0.0, 0.0, 110.0, 98.0, 87.0};
        for (int k = 8; k < 16; ++k)
            if (toms[k - 8] > 0.0)
                play_tom(s.drums, step_at(origin + k), 0.5 + 0.03 * (k - 8), toms[k - 8], 0.6 - 0.15 * (k - 8), 0.1);
        play_snare(s.drums, step_at(origin + 11), 0.3, 1.1);
        for (int k = 13; k < 16; ++k) play_snare(s.drums, step_at(origin + k), 0.35 + 0.12 * (k - 13), 1.05);
    } else {
        for (int k = 13; k < 16; ++k) play_snare(s.drums, step_at(origin + k), 0.25 + 0.1 * (k - 13), 1.0 + 0.05 * (k - 13));
    }
}

// The way into a cut: a tom and snare fill over the six sixteenths before `gap_step` (a half beat),
// with kicks on its two beats (the toms leave those to the kick, whose front edge a ringing tom
// would blur), then half a beat where the band drops out and only a reversed cymbal swells into
// the cut at `cut_step`.
void lead_in(Stems& s, long gap_step, long cut_step, double gain) {
    static constexpr std::array<double, 6> toms = {220.0, 196.0, 165.0, 147.0, 123.0, 98.0};
    kick(s, gap_step - 6, 1.3, 1.0);
    kick(s, gap_step - 2, 1.3, 1.0);
    for (int k = 0; k < 6; ++k) {
        const long step = gap_step - 6 + k;
        if (k % 4 != 0) play_tom(s.drums, step_at(step), gain * (0.45 + 0.06 * k), toms[k], 0.5 - 0.2 * k, 0.09);
        play_snare(s.drums, step_at(step), gain * (0.2 + 0.07 * k), 1.0 + 0.04 * k);
    }
    play_reverse_cymbal(s.fx, step_at(cut_step), 3 * beat_samples / 2, 0.35 * gain);
}

// The hit on a cut: a long bright crash, a crack of noise and a low boom on the beat, the boom in
// the place of that beat's kick.
void cue_hit(Stems& s, long at, double gain) {
    play_crash(s.fx, at, 2.2 * gain, 1.2);
    play_impact(s.hits, at, 0.6 * gain);
    play_boom(s.hits, at, beat_samples, 98.0, 55.0, 0.8 * gain, 2.0);
    s.kicks.push_back(at);
}

// Steps [first, last) of a bar of groove (sixteenths from the bar's downbeat). `pushed`: the bar's
// downbeat was played half a beat early, so its kick is left out. The phrase's fills come on whole
// bars only.
void groove_bar(Stems& s, int bar, Groove groove, const Curve& bass_cutoff, bool pushed = false, int first = 0,
                int last = 16) {
    const long origin = bar_step(bar);
    const Chord chord = chord_of(bar);
    const int phrase_bar = (bar - (groove == Groove::second ? 70 : 14)) % 8;
    const double drive = groove == Groove::main ? first_groove_drive(bar) : 1.0;
    for (int k = first; k < last; ++k) {
        const long at = step_at(origin + k);
        if (k % 4 == 0 && (!pushed || k > 0)) kick(s, origin + k, 1.0, 1.0);
        switch (groove) {
        case Groove::drop:  // off the beat, out of the kick's way
            if (k % 4 == 2) play_bass(s.bass, at, step_samples * 3 / 2, chord.root, 1.2, bass_cutoff[at] * 1.2);
            if (k % 4 == 3) play_bass(s.bass, at, step_samples * 3 / 4, chord.root + 12, 0.6, bass_cutoff[at]);
            break;
        case Groove::main:  // the gallop, the kick keeps the one
            if (k % 4 > 0)
                play_bass(s.bass, at, step_samples * 3 / 4, chord.root + (k % 4 == 2 ? 12 : 0),
                          k % 4 == 2 ? 0.8 : 0.65, bass_cutoff[at]);
            break;
        case Groove::second:  // octaves on the eighths
            if (k % 4 == 2) play_bass(s.bass, at, step_samples * 3 / 2, chord.root + 12, 0.8, bass_cutoff[at] * 1.3);
            if (k % 4 == 3) play_bass(s.bass, at, step_samples * 3 / 4, chord.root, 0.6, bass_cutoff[at]);
            break;
        }
        if (k == 4 || k == 12) backbeat(s, origin + k, groove == Groove::second ? 1.15 : drive);
        if (groove == Groove::second) {
            // A 3-3-2 clave on the rim, ghost snares and a clap before the one.
            static constexpr std::array<int, 5> clave = {0, 3, 6, 10, 12};
            if (std::find(clave.begin(), clave.end(), k) != clave.end())
                play_rim(s.drums, at, 0.55, k == 6 || k == 12 ? 820.0 : 1040.0, k < 8 ? -0.4 : 0.4);
            if (k == 7 || k == 10 || k == 14) play_snare(s.drums, at, 0.16, 1.15);
            if (k == 15) play_clap(s.drums, at, 0.3);
        }
    }
    hats(s, bar, groove == Groove::second ? 0.15 : 0.12, groove, first, last);
    if (first > 0 || last < 16) return;
    if (phrase_bar == 7)
        fill(s, bar, true);
    else if (phrase_bar == 3)
        fill(s, bar, false);
}

// Short chord stabs on the offbeats of a bar, the second groove's extra push.
void stabs(Stems& s, int bar, double gain) {
    static constexpr std::array<int, 4> at = {3, 6, 10, 14};
    const Chord chord = chord_of(bar);
    for (int k : at)
        for (int n = 1; n < 4; ++n)
            play_stab(s.pad, step_at(bar_step(bar) + k), step_samples, chord.pad[n] + 12, gain,
                      n == 1 ? -0.85 : n == 3 ? 0.85 : (k % 8 < 4 ? -0.3 : 0.3));
}

// A phrase on the square lead, the second groove's new voice.
void square_phrase(Stems& s, long origin, const Phrase& phrase, double gain, int transpose, double pan,
                   int last_step = 1000) {
    for (const Note& n : phrase)
        if (n.step < last_step)
            play_square_lead(s.lead, step_at(origin + n.step), step_at(n.length) - sample_rate / 50, n.note + transpose, gain, pan);
}

}  // namespace

Stems compose() {
    Stems s{make_bus(), make_bus(), make_bus(), make_bus(), make_bus(), make_bus(), make_bus(),
            make_bus(), make_bus(), make_bus(), {}};
    const double cards_in = cue(CueId::title_cards_in), reveal_in = cue(CueId::logo_reveal_in);
    const double flash = cue(CueId::white_flash), pulse_on = cue(CueId::pulse_on);
    const double ball_in = cue(CueId::ball_in), ball_out = cue(CueId::ball_out), pulse_off = cue(CueId::pulse_off);

    // Automation over the whole song, in beats. The breakdown and the outro keep the pad dark, so
    // that the music box stands above it.
    const double straight = cue(CueId::distortion_off);
    const Curve wobble = make_curve({{0, 1}, {straight - 3, 1}, {straight, 0}}, false);
    const Curve pad_cutoff = make_curve({{0, 700}, {reveal_in, 900}, {flash - 0.5, 4500}, {flash, 3200}, {89, 3200},
                                         {ball_in, 3500}, {ball_in + 1, 700}, {265, 800}, {ball_out, 5000},
                                         {ball_out + 1, 4000}, {pulse_off, 4000}, {pulse_off + 1, 900}, {360, 600}},
                                        true);
    // In the first groove the arpeggio's filter opens over each phrase of eight bars and falls back
    // at the next, each phrase reaching further than the one before.
    const Curve arp_cutoff = make_curve({{reveal_in, 250}, {flash - 0.5, 6000}, {flash, 2600}, {pulse_on, 2600},
                                         {pulse_on + 0.01, 1500}, {120.5, 3200}, {121, 1400}, {152.5, 4200},
                                         {153, 1800}, {184.5, 5200}, {185, 2600}, {ball_in - 0.5, 6500},
                                         {ball_in, 3600}, {ball_out, 5000},
                                         {ball_out + 1, 4600}, {pulse_off, 4600}, {345, 450}},
                                        true);
    // The first groove's arpeggio a little louder in each of its phrases.
    const Curve arp_level = make_curve({{reveal_in, 0.2}, {flash - 0.5, 0.4}, {flash, 0.3}, {pulse_on, 0.3},
                                        {pulse_on + 0.01, 0.45}, {120.9, 0.45}, {121, 0.55}, {152.9, 0.55},
                                        {153, 0.6}, {ball_in, 0.6}, {ball_out, 0.65},
                                        {pulse_off, 0.65}, {345, 0.3}},
                                       false);
    const Curve bass_cutoff = make_curve({{41, 180}, {flash - 0.5, 900}, {pulse_on, 600}, {pulse_on + 0.01, 650},
                                          {ball_in, 800}, {ball_out, 850}, {pulse_off, 900}, {345, 300}},
                                         true);
    // Tape hiss: full under the tape screen, lower once it is gone, a trace under the rest.
    const double screen_out = cue(CueId::tape_screen_out);
    const Curve hiss = make_curve({{0, 0.0}, {0.02, 0.06}, {screen_out, 0.06}, {screen_out + 0.05, 0.03},
                                   {reveal_in, 0.012}, {340, 0.012}, {358, 0.0}},
                                  false);
    add_hiss(s.fx, hiss);

    // Beats 0-25: the tape starts. A muffled thump on beat 0 and a wobbling detuned pad over the
    // hiss. The title cards bring the hook on a music box, its fourth note on the beat where the
    // tape screen goes (a soft thud there), then a lazy beat.
    kick(s, 0, 0.75, 0.0, false);
    pad_chord(s, 0, bar_step(2), chords[am], 0.5, pad_cutoff, wobble);
    pad_chord(s, bar_step(2), bar_step(4), chords[fm], 0.5, pad_cutoff, wobble);
    pad_chord(s, bar_step(4), bar_step(5), chords[cm], 0.5, pad_cutoff, wobble);
    pad_chord(s, bar_step(5), beat_step(reveal_in), chords[gm], 0.5, pad_cutoff, wobble);
    {
        // The motif's first note (step 1) on the cards' beat; one motif per bar from there.
        const long origin = std::lround(cards_in * beat_samples) - step_samples;
        bell_phrase(s, origin, hook, 0.13, 12, 1);
        kick(s, beat_step(screen_out), 0.45, 0.0, false);
        play_riser(s.fx, std::lround((cards_in - 1.0) * beat_samples), beat_samples, 0.12);
    }
    for (int bar = 3; bar < 6; ++bar) {
        kick(s, bar_step(bar), 0.6, 0.0, false);
        kick(s, bar_step(bar) + 10, 0.35, 0.0, false);
        play_clap(s.drums, step_at(bar_step(bar) + 8), 0.22);
        if (bar >= 4)
            for (int k = 2; k < 16; k += 4) play_hat(s.drums, step_at(bar_step(bar) + k), 0.06, 0.05, 0.2);
    }
    // Into the logo reveal: a swell that breaks on the cue, with a low boom.
    play_riser(s.fx, std::lround((reveal_in - 2.0) * beat_samples), 2 * beat_samples, 0.3);
    play_boom(s.fx, cue_sample(CueId::logo_reveal_in), 2 * beat_samples, 110.0, 55.0, 0.35, 1.0);
    s.kicks.push_back(cue_sample(CueId::logo_reveal_in));

    // Beats 25.5-56: build-up under the rising logo, a layer more with every bar. The arpeggio
    // enters behind a closed filter that opens all the way; a soft kick on the half notes comes in
    // at beat 29, the offbeat hats at 33, the bass at 37, the four-on-the-floor kick at 41, a snare
    // roll speeds up from beat 45 and a noise riser climbs. Everything stops on beat 56: half a
    // beat of air before the flash.
    const long gap = beat_step(flash - 0.5);
    pad_chord(s, beat_step(reveal_in), bar_step(7), chord_of(6), 0.45, pad_cutoff, wobble);
    for (int bar = 7; bar < 14; ++bar)
        pad_chord(s, bar_step(bar), std::min(bar_step(bar + 1), gap), chord_of(bar), 0.45 + 0.03 * (bar - 6),
                  pad_cutoff, wobble);
    arpeggio(s, beat_step(reveal_in), gap, arp_cutoff, arp_level, 0);
    for (int beat = 29; beat < 41; beat += 2) kick(s, beat_step(beat), 0.3 + 0.02 * (beat - 29), 0.1, false);
    for (int beat = 38; beat < 56; beat += 2) play_clap(s.drums, step_at(beat_step(beat)), 0.22 + 0.008 * (beat - 38));
    for (int beat = 37; beat < 41; ++beat)
        for (int k = 0; k < 4; k += 2) {
            const long at = step_at(beat_step(beat) + k);
            play_bass(s.bass, at, step_samples * 17 / 10, chord_of((beat - 1) / 4).root, 0.16, bass_cutoff[at]);
        }
    for (int beat = 33; beat < 56; ++beat)
        play_hat(s.drums, step_at(beat_step(beat + 0.5)), 0.04 + 0.08 * (beat - 33) / 23.0, 0.04, 0.2);
    for (int beat = 41; beat < 56; ++beat) {
        const double x = (beat - 41) / 15.0;
        kick(s, beat_step(beat), 0.45 + 0.15 * x, 0.2 + 0.8 * x);
        for (int k = 0; k < 4; k += 2) {
            const long at = step_at(beat_step(beat) + k);
            play_bass(s.bass, at, step_samples * 17 / 10, chord_of((beat - 1) / 4).root, 0.22 + 0.1 * x, bass_cutoff[at]);
        }
    }
    for (long step = beat_step(45); step < gap; ++step) {
        const double beat = step / 4.0;
        const int every = beat < 49 ? 4 : beat < 53 ? 2 : 1;
        if (step % every != 0) continue;
        const double x = (beat - 45.0) / 11.0;
        play_snare(s.drums, step_at(step), 0.08 + 0.15 * x, 0.9 + 0.4 * x);
    }
    play_riser(s.fx, step_at(beat_step(41)), step_at(gap - beat_step(41)), 0.14);
    play_reverse_cymbal(s.fx, cue_sample(CueId::white_flash) - beat_samples / 2, beat_samples, 0.35);

    // The white flash: the biggest moment of the piece, half a beat ahead of bar 14. On the hits
    // bus, which is driven into saturation after the bus compressor: a driven boom, a crack of noise
    // and a wall of saws on A minor whose filter falls over the flash's fade, with a long, bright
    // crash over it all. The hits bus is dense where the limiter holds every other peak to the same
    // height, so these 400 ms carry more energy than any other stretch of the track.
    {
        const long at = cue_sample(CueId::white_flash);
        s.kicks.push_back(at);
        play_crash(s.fx, at, 1.4, 2.6);
        play_crash(s.fx, at + step_samples, 0.5, 1.8);
        play_impact(s.hits, at, 1.3);
        play_boom(s.hits, at, beat_samples, 110.0, 55.0, 1.6, 4.0);
        for (int note : {45, 52, 57, 64, 69, 72, 76})
            play_stab(s.hits, at, beat_samples * 2 / 5, note, 0.7, note % 2 == 0 ? -0.4 : 0.4);
        pad_chord(s, beat_step(flash), bar_step(15), chords[am], 0.6, pad_cutoff, wobble);
    }
    // The landscape arrives with a hit of its own: a kick and the bass's low A on its cue, level
    // with the bars that follow, so the bar after the flash has no hole.
    {
        const long at = cue_sample(CueId::landscape_in);
        play_kick(s.kick, at, 0.45, 0.6);
        s.kicks.push_back(at);
        play_bass(s.bass, at, step_samples, chords[am].root, 0.7, 700.0);
    }

    // Beats 57-88: the landscape. A lighter band than what comes after: a kick on every beat (the
    // first was the flash's), offbeat bass, the backbeat, and the hook in front, twice; the second
    // time with its turns. A fill and a drop-out lead into the floor's first pulse.
    // The pad stops where the drop-out starts, half a beat before the cut, and the hook's turns
    // leave out their last note, which would fall into it.
    pad_bars(s, 15, 21, 0.35, pad_cutoff, wobble);
    pad_chord(s, bar_step(21), beat_step(pulse_on - 0.5), chord_of(21), 0.35, pad_cutoff, wobble);
    for (int bar = 14; bar < 21; ++bar) groove_bar(s, bar, Groove::drop, bass_cutoff, bar == 14);
    groove_bar(s, 21, Groove::drop, bass_cutoff, false, 0, 4);
    arpeggio(s, bar_step(14), beat_step(pulse_on - 0.5), arp_cutoff, arp_level, 0);
    play_phrase(s, bar_step(14), hook, {0.45, 0.8, 0.0});
    play_phrase(s, bar_step(18), hook_turns, {0.45, 0.8, 0.0}, 0, static_cast<int>(hook_turns.size()) - 1);
    play_crash(s.fx, step_at(bar_step(18)), 0.5);
    lead_in(s, beat_step(pulse_on - 0.5), beat_step(pulse_on), 1.0);

    // The floor starts to pulse: a hit on its first beat, where the gallop and the sixteenth hats
    // start, then the main groove, 32 bars in four phrases of eight, each adding to the last: the
    // A part with closed hats only and the arpeggio from its fifth bar; the B part with open hats
    // and a ride; the A part over a new progression, the lead resting for four bars while the
    // skipping arpeggio and the music box carry it; the B part an octave up with a shaker.
    cue_hit(s, cue_sample(CueId::pulse_on), 1.2);
    groove_bar(s, 21, Groove::main, bass_cutoff, false, 12, 16);
    pad_chord(s, beat_step(pulse_on), bar_step(22), chord_of(21), 0.55, pad_cutoff, wobble);
    arpeggio(s, bar_step(26), bar_step(38), arp_cutoff, arp_level, 0);
    arpeggio(s, bar_step(38), bar_step(46), arp_cutoff, arp_level, 1);
    arpeggio(s, bar_step(46), beat_step(ball_in - 0.5), arp_cutoff, arp_level, 0);
    pad_bars(s, 22, 30, 0.45, pad_cutoff, wobble);
    pad_bars(s, 30, 38, 0.55, pad_cutoff, wobble);
    pad_bars(s, 38, 54, 0.6, pad_cutoff, wobble);
    for (int bar = 22; bar < 53; ++bar) {
        groove_bar(s, bar, Groove::main, bass_cutoff);
        if ((bar - 22) % 8 == 0 && bar > 22) play_crash(s.fx, step_at(bar_step(bar)), 0.6);
    }
    groove_bar(s, 53, Groove::main, bass_cutoff, false, 0, 8);
    play_phrase(s, bar_step(22), hook, {0.55, 1.0, 0.25});
    bell_phrase(s, step_at(bar_step(22)), counter_a, 0.16, 0, 1);
    play_phrase(s, bar_step(26), hook, {0.5, 1.0, 0.0, 0, true});
    play_phrase(s, bar_step(30), b_melody, {0.5, 0.9, 0.0});
    play_phrase(s, bar_step(34), b_melody, {0.5, 1.0, 0.0, 0, true});
    bell_phrase(s, step_at(bar_step(38)), hook_turns, 0.2, 12, 1);
    play_phrase(s, bar_step(42), hook, {0.5, 1.0, 0.0, 0, true});
    bell_phrase(s, step_at(bar_step(42)), counter_a, 0.18, 0, 1);
    play_phrase(s, bar_step(46), b_melody, {0.45, 1.0, 0.0, 12});
    bell_phrase(s, step_at(bar_step(46)), counter_b, 0.16, 0, 1);
    play_phrase(s, bar_step(50), b_melody, {0.5, 1.0, 0.0, 0, true}, 0, 14);
    lead_in(s, beat_step(ball_in - 0.5), beat_step(ball_in), 1.0);

    // Beats 217-280: breakdown under the bouncing ball, stripped to a dark pad, the music box and a
    // thud on every even beat, where the ball touches down, panned along its path. A hit where the
    // ball comes in; the chords change every two bars and the music box plays the hook at half
    // speed, twice, the second time with its turns. A roll, a riser and a reversed cymbal lead to
    // the ball's exit.
    cue_hit(s, cue_sample(CueId::ball_in), 1.25);
    for (int beat = static_cast<int>(ball_in) + 1; beat < ball_out; beat += 2) {
        const double x = (beat - ball_in) / (ball_out - ball_in) * 2.0 - 1.0;
        play_tom(s.drums, step_at(beat_step(beat)), 1.1, 75.0, 0.6 * x, 0.22);
        s.kicks.push_back(step_at(beat_step(beat)));
    }
    bell_phrase(s, step_at(bar_step(54)), hook, 0.4, 12, 2);
    bell_phrase(s, step_at(bar_step(62)), hook_turns, 0.4, 12, 2);
    // A second pad beside it, a little brighter, fills the breakdown's middle below the music box.
    const Curve middle_pad_cutoff = make_curve({{0, 900}, {360, 900}}, true);
    for (int bar = 54; bar < 70; ++bar) {
        const long end = std::min(bar_step(bar + 1), beat_step(ball_out - 0.5));
        pad_chord(s, bar_step(bar), end, chord_of(bar), 0.45, pad_cutoff, wobble);
        for (int note : chord_of(bar).pad)
            play_pad(s.pad, step_at(bar_step(bar)), step_at(end - bar_step(bar)), note, 0.45, middle_pad_cutoff, wobble);
    }
    for (long step = bar_step(68); step < beat_step(ball_out - 0.5); ++step) {
        const double beat = step / 4.0;
        if (beat < 277 && step % 2 != 0) continue;
        const double x = (beat - 273.0) / 7.0;
        play_snare(s.drums, step_at(step), 0.15 + 0.35 * x, 0.95 + 0.35 * x);
    }
    play_riser(s.fx, step_at(beat_step(265)), step_at(beat_step(ball_out - 0.5) - beat_step(265)), 0.25);
    play_reverse_cymbal(s.fx, cue_sample(CueId::ball_out), 3 * beat_samples / 2, 0.35);

    // The ball is gone: the peak of the piece. The pulse comes back with a new drum pattern (rim
    // clave, ghost snares, ride, its own hats), octave bass, wide chord stabs, chorused pads, a
    // pedal arpeggio and a new voice: the lead calls with the hook's motifs and a square lead
    // answers an octave above it; over the B part the square lead plays a line of its own over the
    // lead's counter-line below, and for the last four bars everything lifts a whole tone, the
    // hook with its turns closing at the top.
    cue_hit(s, cue_sample(CueId::ball_out), 1.5);
    groove_bar(s, 69, Groove::second, bass_cutoff, false, 12, 16);
    // The pads stop where the band drops out, half a beat before the outro's cut.
    pad_bars(s, 70, 81, 0.6, pad_cutoff, wobble);
    pad_chord(s, bar_step(81), beat_step(pulse_off - 0.5), chord_of(81), 0.6, pad_cutoff, wobble);
    for (int bar = 70; bar < 82; ++bar)
        for (int note : chord_of(bar).pad)
            play_pad(s.pad, step_at(bar_step(bar)), step_at(std::min(bar_step(bar + 1), beat_step(pulse_off - 0.5)) - bar_step(bar)),
                     note + 12, 0.22, pad_cutoff, wobble);
    for (int bar = 70; bar < 81; ++bar) {
        groove_bar(s, bar, Groove::second, bass_cutoff);
        stabs(s, bar, 0.3);
        if (bar == 74 || bar == 78) play_crash(s.fx, step_at(bar_step(bar)), 0.7);
    }
    groove_bar(s, 81, Groove::second, bass_cutoff, false, 0, 8);
    stabs(s, 81, 0.3);
    arpeggio(s, bar_step(70), beat_step(pulse_off - 0.5), arp_cutoff, arp_level, 2);
    play_phrase(s, bar_step(70), hook_calls(), {0.55, 1.0, -0.2, 0, true});
    square_phrase(s, bar_step(70), answer, 0.22, 12, 0.35);
    play_phrase(s, bar_step(74), counter_b, {0.3, 0.6, -0.4, 0});
    square_phrase(s, bar_step(74), b_answer, 0.3, 0, 0.25);
    play_phrase(s, bar_step(lift_first_bar), hook_turns, {0.45, 1.0, 0.0, 12 + key_lift, true}, 0, 25);
    square_phrase(s, bar_step(lift_first_bar), answer, 0.22, key_lift - 12, -0.35, 56);
    lead_in(s, beat_step(pulse_off - 0.5), beat_step(pulse_off), 1.0);

    // Beats 329-360: the floor stops pulsing; outro. A hit on its cue, then the groove thins out to
    // kicks on the downbeats under a dark pad while the music box plays the hook at half speed, as
    // in the breakdown; a final chord on beat 345 rings out and the tape fades before beat 360.
    cue_hit(s, cue_sample(CueId::pulse_off), 1.4);
    bell_phrase(s, step_at(bar_step(82)), hook, 0.4, 12, 2);
    for (int bar = 82; bar < 86; ++bar) {
        const Chord chord = chord_of(bar);
        const double x = (bar - 82) / 4.0;
        pad_chord(s, bar_step(bar), bar_step(bar + 1), chord, 0.45, pad_cutoff, wobble);
        if (bar > 82) kick(s, bar_step(bar), 0.8 - 0.15 * x, 0.7);
        for (int k = 0; k < 16; k += 4) {
            const long at = step_at(bar_step(bar) + k);
            play_bass(s.bass, at, step_samples * 3, chord.root, 0.55 - 0.25 * x, bass_cutoff[at]);
            play_hat(s.drums, step_at(bar_step(bar) + k + 2), 0.1 * (1.0 - x), 0.08, 0.2);
        }
    }
    {
        const long end = bar_step(86);
        kick(s, end, 1.0, 1.0);
        play_crash(s.fx, step_at(end), 0.8);
        pad_chord(s, end, end + 40, chords[am], 0.9, pad_cutoff, wobble);
        play_bass(s.bass, step_at(end), step_at(24), chords[am].root, 0.8, 300.0);
        play_lead(s.lead, step_at(end), step_at(16), 69, 69, 0.3, 0.3, 0.0);
    }
    return s;
}
