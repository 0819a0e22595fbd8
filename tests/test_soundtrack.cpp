// The committed soundtrack, decoded by the intro's own decoder (SDL_mixer, MP3 through libmpg123),
// measured against the beat grid the picture runs on: 100 beats per minute, beat N at N x 600 ms.
// Raw beat b of the picture is heard with music time b x 600 ms; the score's cue table says where
// the picture cuts, and is held here against the scenes' own windows.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "cues.hpp"
#include "post/frame_image.hpp"
#include "post/tape_pass.hpp"
#include "scenes/ball.hpp"
#include "scenes/landscape.hpp"
#include "scenes/logo_reveal.hpp"
#include "scenes/tape_boot.hpp"
#include "support/files.hpp"
#include "support/feedback.hpp"
#include "support/harness.hpp"
#include "support/process.hpp"
#include "text/scroller.hpp"

namespace {

constexpr int rate = 44100;
constexpr double beat_seconds = 0.6;

struct Track {
    std::vector<std::int16_t> samples;  // interleaved stereo
    std::string error;
    long frames() const { return static_cast<long>(samples.size() / 2); }
};

// Decodes the whole file once per test process, with the device opened as signed 16-bit stereo
// at 44.1 kHz so that the chunk SDL_mixer converts to is in a known format.
const Track& track() {
    static const Track decoded = [] {
        Track t;
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_AUDIO) != 0) {
            t.error = std::string("SDL_Init: ") + SDL_GetError();
            return t;
        }
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(rate, AUDIO_S16SYS, 2, 1024) != 0) {
            t.error = std::string("Mix_OpenAudio: ") + Mix_GetError();
            return t;
        }
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        if (freq != rate || format != AUDIO_S16SYS || channels != 2) {
            t.error = "device opened as " + std::to_string(freq) + " Hz, " + std::to_string(channels) + " channels";
            return t;
        }
        Mix_Chunk* chunk = Mix_LoadWAV("data/sunrise.mp3");
        if (chunk == nullptr) {
            t.error = std::string("Mix_LoadWAV: ") + Mix_GetError();
            return t;
        }
        const auto* data = reinterpret_cast<const std::int16_t*>(chunk->abuf);
        t.samples.assign(data, data + chunk->alen / sizeof(std::int16_t));
        Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
        return t;
    }();
    return decoded;
}

// Low-band envelope in 1 ms blocks: the mix low-passed at 600 Hz (kick, bass and toms keep their
// front edge; hats and most of the snare's noise are gone), then the peak over the last 15 ms, which
// does not dip between the slow waves of the low end.
constexpr int block = 44;
constexpr double block_seconds = static_cast<double>(block) / rate;

std::vector<double> low_envelope(const Track& t) {
    const double a = 1.0 - std::exp(-2.0 * M_PI * 600.0 / rate);
    double s1 = 0.0, s2 = 0.0;
    std::vector<double> peaks(t.frames() / block, 0.0);
    for (long i = 0; i < static_cast<long>(peaks.size()) * block; ++i) {
        const double mono = 0.5 * (t.samples[2 * i] + t.samples[2 * i + 1]) / 32768.0;
        s1 += a * (mono - s1);
        s2 += a * (s1 - s2);
        double& p = peaks[i / block];
        p = std::max(p, std::fabs(s2));
    }
    std::vector<double> env(peaks.size(), 0.0);
    for (std::size_t k = 0; k < peaks.size(); ++k)
        for (std::size_t j = k >= 14 ? k - 14 : 0; j <= k; ++j) env[k] = std::max(env[k], peaks[j]);
    return env;
}

// Time of the onset nearest a beat. The steepest rise (in dB over 2 ms) within [-60 ms, +100 ms] of
// the beat finds the hit; its onset is where the envelope, from the low point just before that rise,
// has climbed a quarter of the way to the top it reaches in the next 10 ms.
double onset_near(const std::vector<double>& env, int beat) {
    const long centre = std::lround(beat * beat_seconds / block_seconds);
    const long from = std::max(2L, centre - 60), to = std::min<long>(env.size() - 11, centre + 100);
    long steepest = from;
    double best = -1e9;
    for (long k = from; k <= to; ++k) {
        const double rise = std::log(env[k] + 1e-6) - std::log(env[k - 2] + 1e-6);
        if (rise > best) {
            best = rise;
            steepest = k;
        }
    }
    long low = steepest;
    for (long k = std::max(0L, steepest - 15); k <= steepest; ++k)
        if (env[k] <= env[low]) low = k;
    const double top = *std::max_element(env.begin() + steepest, env.begin() + steepest + 11);
    long k = low;
    while (env[k] < env[low] + 0.25 * (top - env[low])) ++k;
    return k * block_seconds;
}

TEST(Soundtrack, DecodesToAtLeast216SecondsEndingSilentWithHeadroom) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    EXPECT_GE(t.frames(), 216 * rate) << "seconds: " << static_cast<double>(t.frames()) / rate;

    int peak = 0;
    for (std::int16_t s : t.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    const double peak_dbfs = 20.0 * std::log10(peak / 32768.0);
    EXPECT_LT(peak_dbfs, -1.0);

    // Level of a stretch of the track, in dBFS RMS.
    auto level = [&](double from_s, double to_s) {
        const long a = std::lround(from_s * rate), b = std::min(t.frames(), std::lround(to_s * rate));
        double sum = 0.0;
        for (long i = 2 * a; i < 2 * b; ++i) sum += static_cast<double>(t.samples[i]) * t.samples[i];
        return 10.0 * std::log10(sum / (2.0 * (b - a)) / (32768.0 * 32768.0) + 1e-12);
    };
    // Music all the way, louder in the grooves than in the tape intro, and over by beat 360.
    struct Stretch {
        double from_beat, to_beat, min_db, max_db;
    };
    const Stretch stretches[] = {{1, 25, -32, -16}, {90, 216, -18, -9}, {282, 328, -18, -9}, {359.5, 360.8, -200, -60}};
    for (const Stretch& s : stretches) {
        const double db = level(s.from_beat * beat_seconds, s.to_beat * beat_seconds);
        EXPECT_GE(db, s.min_db) << "beats " << s.from_beat << "-" << s.to_beat;
        EXPECT_LE(db, s.max_db) << "beats " << s.from_beat << "-" << s.to_beat;
    }
    EXPECT_GT(level(90 * beat_seconds, 216 * beat_seconds), level(1 * beat_seconds, 25 * beat_seconds) + 6.0);
}

// The music ends with the picture: while snow takes the picture the tape slows to a standstill,
// speed and pitch falling together, and it lands on the deck's blue STOP screen; nothing is heard
// after it, where the picture shows the stopped deck and then black.
TEST(Soundtrack, TheTapeStopsWithTheDeck) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const double stop = cue(CueId::deck_stop);
    auto samples_in = [&](double from_beat, double to_beat) {
        const long a = std::lround(from_beat * beat_seconds * rate);
        const long b = std::min(t.frames(), std::lround(to_beat * beat_seconds * rate));
        return std::pair{a, b};
    };
    auto level = [&](double from_beat, double to_beat) {
        const auto [a, b] = samples_in(from_beat, to_beat);
        double sum = 0.0;
        for (long i = 2 * a; i < 2 * b; ++i) sum += static_cast<double>(t.samples[i]) * t.samples[i];
        return 10.0 * std::log10(sum / (2.0 * (b - a)) / (32768.0 * 32768.0) + 1e-12);
    };
    // How often the mid signal changes sign, per second: its pitch, roughly, hiss included.
    auto crossings = [&](double from_beat, double to_beat) {
        const auto [a, b] = samples_in(from_beat, to_beat);
        long count = 0;
        int previous = 0;
        for (long i = a; i < b; ++i) {
            const int mid = t.samples[2 * i] + t.samples[2 * i + 1];
            if (mid != 0 && previous != 0 && (mid > 0) != (previous > 0)) ++count;
            if (mid != 0) previous = mid;
        }
        return static_cast<double>(count) / ((b - a) / static_cast<double>(rate));
    };
    EXPECT_GT(level(stop - 2.0, stop - 1.0), -45.0) << "the tape is heard as it slows";
    EXPECT_LT(level(stop + 0.05, 360.0), -80.0) << "nothing after the stop";
    const double running = crossings(stop - 2.0, stop - 1.6), stopping = crossings(stop - 0.4, stop - 0.05);
    EXPECT_LT(stopping, 0.5 * running) << "zero crossings a second: " << running << " then " << stopping;
}

TEST(Soundtrack, OnsetAutocorrelationPeaksAtOneBeat) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    // Onset strength: how much the low-band envelope rises from one block to the next.
    const std::vector<double> env = low_envelope(t);
    std::vector<double> onset(env.size(), 0.0);
    for (std::size_t k = 1; k < env.size(); ++k) onset[k] = std::max(0.0, env[k] - env[k - 1]);
    // The strongest lag in [first, last] blocks, to a fraction of a block by parabolic
    // interpolation between its neighbours.
    auto strongest_lag = [&](long first, long last) {
        std::vector<double> corr(last + 2, 0.0);
        for (long lag = first - 1; lag <= last + 1; ++lag)
            for (std::size_t k = lag; k < onset.size(); ++k) corr[lag] += onset[k] * onset[k - lag];
        long best = first;
        for (long lag = first; lag <= last; ++lag)
            if (corr[lag] > corr[best]) best = lag;
        const double y0 = corr[best - 1], y1 = corr[best], y2 = corr[best + 1];
        return best + 0.5 * (y0 - y2) / (y0 - 2.0 * y1 + y2);
    };
    // Lags from 0.34 s to 1 s: one beat is the only whole number of beats in that range, and the
    // strongest lag there must be it.
    const double beat_ms =
        strongest_lag(std::lround(0.34 / block_seconds), std::lround(1.0 / block_seconds)) * block_seconds * 1000.0;
    EXPECT_NEAR(beat_ms, 600.0, 10.0) << "the strongest period is not one beat";
    // The tempo itself from the lag of eight beats, where the shape of the onsets (a snare whose
    // low end rises a few milliseconds after the kick's) moves the estimate an eighth as much.
    const long eight = std::lround(8 * 0.6 / block_seconds);
    const double period_ms = strongest_lag(eight - 30, eight + 30) * block_seconds * 1000.0 / 8.0;
    EXPECT_NEAR(period_ms, 600.0, 0.5) << "tempo " << 60000.0 / period_ms << " BPM";
}

TEST(Soundtrack, KicksAndBouncesLandOnTheBeatGrid) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> env = low_envelope(t);
    // Beats that must carry an onset: the first beat, a kick on every beat of both grooves, and the
    // breakdown's thud on every even beat, where the ball touches down.
    struct Run {
        int first, last, every;
    };
    const Run runs[] = {{0, 0, 1}, {88, 217, 1}, {218, 278, 2}, {280, 329, 1}};
    for (const Run& run : runs) {
        for (int beat = run.first; beat <= run.last; beat += run.every) {
            const double at = onset_near(env, beat);
            EXPECT_NEAR(at * 1000.0, beat * beat_seconds * 1000.0, 5.0) << "beat " << beat;
        }
    }
    // The breakdown has no kick between the bounces: the envelope rises far less on the odd beats.
    double odd = 0.0, even = 0.0;
    for (int beat = 219; beat <= 277; ++beat) {
        const long k = std::lround(beat * beat_seconds / block_seconds);
        const double before = *std::min_element(env.begin() + k - 60, env.begin() + k + 1);
        const double after = *std::max_element(env.begin() + k, env.begin() + k + 40);
        (beat % 2 == 0 ? even : odd) += after - before;
    }
    EXPECT_LT(odd, 0.5 * even);
}

// Mean square of both channels in 1 ms blocks over the whole track.
std::vector<double> energy_blocks(const Track& t) {
    std::vector<double> e(t.frames() / block, 0.0);
    for (long i = 0; i < static_cast<long>(e.size()) * block; ++i) {
        const double l = t.samples[2 * i] / 32768.0, r = t.samples[2 * i + 1] / 32768.0;
        e[i / block] += (l * l + r * r) / (2.0 * block);
    }
    return e;
}

double mean_db(const std::vector<double>& e, double from_s, double to_s) {
    const long a = std::lround(from_s / block_seconds), b = std::lround(to_s / block_seconds);
    double sum = 0.0;
    for (long k = a; k < b; ++k) sum += e[k];
    return 10.0 * std::log10(sum / static_cast<double>(b - a) + 1e-12);
}

// The white flash is first drawn just after raw beat 56.5, heard at 33.90 s: the loudest moment
// between beats 55.5 and 58 must start there, to within one 60 fps frame, after a moment of room.
TEST(Soundtrack, FlashHitIsTheLoudestAndLandsOnTheWhiteFrame) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> e = energy_blocks(t);
    const double flash_s = cue(CueId::white_flash) * beat_seconds;
    // Loudness of a transient: the mean square over the 10 ms from each block on.
    std::vector<double> burst(e.size(), 0.0);
    for (std::size_t k = 0; k + 10 < e.size(); ++k)
        for (std::size_t j = k; j < k + 10; ++j) burst[k] += e[j] / 10.0;
    const long from = std::lround(55.5 * beat_seconds / block_seconds), to = std::lround(58.0 * beat_seconds / block_seconds);
    const long loudest = std::max_element(burst.begin() + from, burst.begin() + to) - burst.begin();
    // The hit's front: back from its loudest 10 ms while the blocks stay within 10 dB of them.
    long onset = loudest;
    while (onset > loudest - 50 && e[onset - 1] >= 0.1 * burst[loudest]) --onset;
    EXPECT_NEAR(onset * block_seconds, flash_s, 1.0 / 60.0) << "loudest block at " << loudest * block_seconds << " s";
    // Room before it: the 100 ms before the flash are far quieter than the 100 ms after it.
    EXPECT_GT(mean_db(e, flash_s, flash_s + 0.1), mean_db(e, flash_s - 0.1, flash_s) + 12.0);
}

// The drop lifts: the landscape's first bars are louder than the build before the flash.
TEST(Soundtrack, LandscapeAfterTheFlashIsLouderThanTheBuild) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> e = energy_blocks(t);
    const double build = mean_db(e, 48.0 * beat_seconds, 56.0 * beat_seconds);
    const double landscape = mean_db(e, 58.0 * beat_seconds, 66.0 * beat_seconds);
    EXPECT_GT(landscape, build + 2.0) << "build " << build << " dB, landscape " << landscape << " dB";
}

// The kick punches and gets out of the way: in the landscape's groove, where the bass plays off the
// beat, the band below 80 Hz falls far from its peak on the kick within half a beat. A kick that
// rings through the beat, as a drone, keeps it up.
TEST(Soundtrack, KickLowEndDiesWithinHalfABeat) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const double a = 1.0 - std::exp(-2.0 * M_PI * 80.0 / rate);
    std::vector<double> fold(60, 0.0);  // 10 ms steps through the beat, summed over the beats
    double s1 = 0.0, s2 = 0.0;
    const long first = std::lround(57.0 * beat_seconds * rate), last = std::lround(86.0 * beat_seconds * rate);
    for (long i = first - rate; i < last; ++i) {
        const double mono = 0.5 * (t.samples[2 * i] + t.samples[2 * i + 1]) / 32768.0;
        s1 += a * (mono - s1);
        s2 += a * (s1 - s2);
        if (i < first) continue;
        const long in_beat = (i - first) % std::lround(beat_seconds * rate);
        fold[std::min<long>(59, in_beat * 100 / rate)] += s2 * s2;
    }
    const double peak = *std::max_element(fold.begin(), fold.begin() + 15);
    const long peak_at = std::max_element(fold.begin(), fold.begin() + 15) - fold.begin();
    EXPECT_LE(peak_at, 12) << "the low end peaks " << peak_at * 10 << " ms after the beat";
    for (int k = 25; k < 29; ++k)  // 250 to 290 ms, before the offbeat bass note
        EXPECT_LT(10.0 * std::log10(fold[k] / peak), -12.0) << k * 10 << " ms after the beat";
}

// Loudness as ITU-R BS.1770 measures it: both channels through the K-weighting filter (a high
// shelf of +4 dB above about 1.7 kHz, then a high-pass at 38 Hz), their mean squares summed.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

std::vector<Biquad> k_weighting() {
    const double shelf_hz = 1681.974450955533, shelf_db = 3.999843853973347, shelf_q = 0.7071752369554196;
    double k = std::tan(M_PI * shelf_hz / rate);
    const double vh = std::pow(10.0, shelf_db / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / shelf_q + k * k;
    const Biquad shelf{(vh + vb * k / shelf_q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / shelf_q + k * k) / a0,
                       2.0 * (k * k - 1.0) / a0, (1.0 - k / shelf_q + k * k) / a0};
    const double pass_hz = 38.13547087602444, pass_q = 0.5003270373238773;
    k = std::tan(M_PI * pass_hz / rate);
    a0 = 1.0 + k / pass_q + k * k;
    const Biquad high_pass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / pass_q + k * k) / a0};
    return {shelf, high_pass};
}

// A fourth-order Butterworth high-pass as two biquads (RBJ's design).
std::vector<Biquad> high_pass(double hz) {
    std::vector<Biquad> out;
    for (double q : {0.5411961, 1.3065630}) {
        const double w = 2.0 * M_PI * hz / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        const double a0 = 1.0 + alpha;
        out.push_back({(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0});
    }
    return out;
}

// A fourth-order Butterworth low-pass as two biquads (RBJ's design).
std::vector<Biquad> low_pass(double hz) {
    std::vector<Biquad> out;
    for (double q : {0.5411961, 1.3065630}) {
        const double w = 2.0 * M_PI * hz / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        const double a0 = 1.0 + alpha;
        out.push_back({(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0});
    }
    return out;
}

// Mean square per 10 ms block, summed over both channels, after a chain of filters.
constexpr int power_block = rate / 100;
std::vector<double> filtered_power(const Track& t, const std::vector<Biquad>& chain) {
    std::vector<double> p(t.frames() / power_block, 0.0);
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<Biquad> f = chain;
        for (long i = 0; i < static_cast<long>(p.size()) * power_block; ++i) {
            double x = t.samples[2 * i + ch] / 32768.0;
            for (Biquad& b : f) x = b.step(x);
            p[i / power_block] += x * x / power_block;
        }
    }
    return p;
}

double lufs(double power) { return -0.691 + 10.0 * std::log10(power + 1e-15); }

// Mean power of the blocks from `from_s` to `to_s`.
double power_between(const std::vector<double>& p, double from_s, double to_s) {
    const long a = std::lround(from_s * 100.0), b = std::min<long>(p.size(), std::lround(to_s * 100.0));
    double sum = 0.0;
    for (long k = a; k < b; ++k) sum += p[k];
    return sum / static_cast<double>(b - a);
}

// Momentary loudness (400 ms) of the window starting at each block.
std::vector<double> momentary(const std::vector<double>& p) {
    std::vector<double> m;
    double sum = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        sum += p[k];
        if (k >= 40) sum -= p[k - 40];
        if (k >= 39) m.push_back(lufs(sum / 40.0));
    }
    return m;
}

// The whole track sits at -14 LUFS integrated (gated as BS.1770: 400 ms blocks every 100 ms, the
// absolute gate at -70 LUFS and the relative one 10 LU under the mean of the blocks that pass it).
TEST(Soundtrack, IntegratedLoudnessIsMinus14Lufs) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> p = filtered_power(t, k_weighting());
    std::vector<double> blocks;
    for (std::size_t k = 0; k + 40 <= p.size(); k += 10) {
        double sum = 0.0;
        for (std::size_t j = k; j < k + 40; ++j) sum += p[j];
        blocks.push_back(sum / 40.0);
    }
    auto gated_mean = [&](double gate) {
        double sum = 0.0;
        long n = 0;
        for (double b : blocks)
            if (lufs(b) > gate) {
                sum += b;
                ++n;
            }
        return sum / static_cast<double>(std::max(1L, n));
    };
    const double relative_gate = lufs(gated_mean(-70.0)) - 10.0;
    EXPECT_NEAR(lufs(gated_mean(relative_gate)), -14.0, 1.0);
}

// The piece has an arc that follows the picture: the build, the landscape, the first groove and
// the second groove each clearly louder than the one before, the breakdown under the ball well
// below both grooves, and the outro fading from the peak.
TEST(Soundtrack, SectionsRiseToTheSecondGrooveAndTheBreakdownFalls) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> p = filtered_power(t, k_weighting());
    auto section = [&](double from_beat, double to_beat) {
        return lufs(power_between(p, from_beat * beat_seconds, to_beat * beat_seconds));
    };
    const double build = section(cue(CueId::logo_reveal_in), cue(CueId::white_flash));
    const double drop = section(cue(CueId::landscape_in), cue(CueId::pulse_on));
    const double first = section(cue(CueId::pulse_on), cue(CueId::ball_in));
    const double breakdown = section(cue(CueId::ball_in), cue(CueId::ball_out));
    const double second = section(cue(CueId::ball_out), cue(CueId::pulse_off));
    const double outro = section(cue(CueId::pulse_off), 358.0);
    SCOPED_TRACE(testing::Message() << "LUFS: build " << build << ", landscape " << drop << ", first groove " << first
                                    << ", breakdown " << breakdown << ", second groove " << second << ", outro " << outro);
    struct Step {
        const char* what;
        double lower, higher, by;
    };
    const Step steps[] = {{"landscape over build", build, drop, 1.0},
                          {"first groove over landscape", drop, first, 1.0},
                          {"second groove over first", first, second, 1.0},
                          {"first groove over breakdown", breakdown, first, 3.0},
                          {"second groove over outro", outro, second, 2.0}};
    for (const Step& s : steps) EXPECT_GT(s.higher, s.lower + s.by) << s.what;
}

// The backbeat is heard over the kick: in both grooves the first 100 ms of the beats with the
// snare (beats 2 and 4 of a bar) are clearly louder than those of the beats with the kick alone,
// as the gated snare of 1980s records stands over its kick. A limiter that takes every backbeat
// down to the kick's height, as a mix without headroom for its drums has it, evens them out.
TEST(Soundtrack, BackbeatStandsOverTheKickOnlyBeats) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> p = filtered_power(t, k_weighting());
    const std::pair<double, double> grooves[] = {{cue(CueId::pulse_on) + 1, cue(CueId::ball_in) - 1},
                                                 {cue(CueId::ball_out) + 1, cue(CueId::pulse_off) - 1}};
    for (const auto& [from, to] : grooves) {
        SCOPED_TRACE(from);
        double backbeats = 0.0, kicks = 0.0;
        int backbeat_count = 0, kick_count = 0;
        for (int beat = static_cast<int>(from); beat < static_cast<int>(to); ++beat) {
            const double loudness = lufs(power_between(p, beat * beat_seconds, beat * beat_seconds + 0.1));
            // Bars start on beats 1, 5, 9, ...: the backbeats are the even beats.
            if (beat % 2 == 0) {
                backbeats += loudness;
                ++backbeat_count;
            } else {
                kicks += loudness;
                ++kick_count;
            }
        }
        EXPECT_GT(backbeats / backbeat_count, kicks / kick_count + 1.5) << "backbeat " << backbeats / backbeat_count
                                                                        << " LUFS, kick " << kicks / kick_count;
    }
}

// The flash is the biggest moment of the piece: the 400 ms from the white frame are louder than
// any 400 ms that does not overlap them, anywhere in the track.
TEST(Soundtrack, FlashIsTheLoudest400MillisecondsOfTheTrack) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> m = momentary(filtered_power(t, k_weighting()));
    const long flash = std::lround(cue(CueId::white_flash) * beat_seconds * 100.0);
    double others = -200.0;
    long loudest_other = 0;
    for (long k = 0; k < static_cast<long>(m.size()); ++k)
        if (std::abs(k - flash) >= 40 && m[k] > others) {
            others = m[k];
            loudest_other = k;
        }
    EXPECT_GT(m[flash], others + 1.0) << "the flash's 400 ms: " << m[flash] << " LUFS; loudest elsewhere "
                                      << others << " LUFS at " << loudest_other / 100.0 << " s";
}

// Each cut of the floor's pulse and of the ball is heard: the band drops out for the half beat
// before it, and the cut's beat, with its crash, boom and crack, stands over the eight beats on
// either side, over the whole band and above 4 kHz.
TEST(Soundtrack, EveryCutOfThePulseAndTheBallIsMarked) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> broad = filtered_power(t, {}), bright = filtered_power(t, high_pass(4000.0));
    for (CueId id : {CueId::pulse_on, CueId::ball_in, CueId::ball_out, CueId::pulse_off}) {
        const double at = cue(id);
        SCOPED_TRACE(testing::Message() << "cut at beat " << at);
        for (const std::vector<double>* p : {&broad, &bright}) {
            auto beat_power = [&](double b) { return power_between(*p, b * beat_seconds, (b + 1.0) * beat_seconds); };
            double around = 0.0;
            for (int d = 1; d <= 8; ++d) around += (beat_power(at - d) + beat_power(at + d)) / 16.0;
            const double over = 10.0 * std::log10(beat_power(at) / around);
            if (p == &broad)
                EXPECT_GT(over, 1.5) << "dB over the beats around, whole band";
            else
                EXPECT_GT(over, 4.0) << "dB over the beats around, above 4 kHz";
        }
        const double gap = power_between(broad, (at - 0.5) * beat_seconds, at * beat_seconds);
        const double hit = power_between(broad, at * beat_seconds, (at + 0.5) * beat_seconds);
        EXPECT_GT(10.0 * std::log10(hit / gap), 6.0) << "dB from the half beat before the cut to the half beat after";
        // The drop-out: the band that played up to the fill is gone from the half beat before.
        double before = 0.0;
        for (int d = 2; d <= 9; ++d) before += power_between(broad, (at - d) * beat_seconds, (at - d + 1) * beat_seconds) / 8.0;
        EXPECT_LT(10.0 * std::log10(gap / before), -4.0)
            << "dB from the eight beats before the fill to the half beat before the cut";
    }
}

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= turn;
            }
        }
    }
}

// The spectra of a bar (bar k starts on beat 1 + 4k): 2048-sample Hann frames of the mono mix every
// 1024 samples, each handed to `use` with its offset into the bar.
constexpr int frame_size = 2048;
template <class Use>
void bar_frames(const Track& t, int bar, Use use) {
    constexpr int hop = frame_size / 2;
    const long start = std::lround((1 + 4 * bar) * beat_seconds * rate), length = std::lround(4 * beat_seconds * rate);
    std::vector<std::complex<double>> frame(frame_size);
    for (long at = 0; at + frame_size < length; at += hop) {
        for (int i = 0; i < frame_size; ++i) {
            const long n = start + at + i;
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / frame_size);
            frame[i] = hann * 0.5 * (t.samples[2 * n] + t.samples[2 * n + 1]) / 32768.0;
        }
        fft(frame);
        use(at, frame);
    }
}

// What a bar plays, beat by beat: for each of its four beats the share of each of the twelve pitch
// classes in the spectrum between 100 Hz and 5 kHz (2048-sample Hann frames every 1024 samples).
// Bar k starts on beat 1 + 4k.
std::vector<double> bar_chroma(const Track& t, int bar) {
    constexpr int size = frame_size;
    const long beat = std::lround(beat_seconds * rate);
    std::vector<double> chroma(48, 0.0);
    bar_frames(t, bar, [&](long at, const std::vector<std::complex<double>>& frame) {
        const long which = std::min<long>(3, at / beat);
        for (int k = 1; k < size / 2; ++k) {
            const double hz = static_cast<double>(k) * rate / size;
            if (hz <= 100.0 || hz >= 5000.0) continue;
            const long pitch = std::lround(12.0 * std::log2(hz / 440.0));
            chroma[which * 12 + ((pitch % 12) + 12) % 12] += std::norm(frame[k]);
        }
    });
    for (int b = 0; b < 4; ++b) {
        double sum = 1e-12;
        for (int c = 0; c < 12; ++c) sum += chroma[b * 12 + c];
        for (int c = 0; c < 12; ++c) chroma[b * 12 + c] /= sum;
    }
    return chroma;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double ma = std::accumulate(a.begin(), a.end(), 0.0) / a.size(), mb = std::accumulate(b.begin(), b.end(), 0.0) / b.size();
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb + 1e-30);
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The second groove brings new lines instead of replaying the first: its bars find a far weaker
// match among the first groove's bars than the first groove's bars find among each other (each bar's
// best match, the median over the bars). A second groove made of the first one's bars, even moved an
// octave or given a harmony, matches as well as the first groove's own repeats.
TEST(Soundtrack, SecondGrooveIsNotAReplayOfTheFirst) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    auto bar_of_beat = [](double beat) { return static_cast<int>(std::ceil((beat - 1.0) / 4.0)); };
    std::vector<std::vector<double>> first, second;
    for (int bar = bar_of_beat(cue(CueId::pulse_on)); 1 + 4 * (bar + 1) <= cue(CueId::ball_in); ++bar)
        first.push_back(bar_chroma(t, bar));
    for (int bar = bar_of_beat(cue(CueId::ball_out)); 1 + 4 * (bar + 1) <= cue(CueId::pulse_off); ++bar)
        second.push_back(bar_chroma(t, bar));
    ASSERT_GE(first.size(), 16u);
    ASSERT_GE(second.size(), 8u);
    auto best_match = [&](const std::vector<double>& bar, std::size_t skip) {
        double best = -1.0;
        for (std::size_t j = 0; j < first.size(); ++j)
            if (j != skip) best = std::max(best, correlation(bar, first[j]));
        return best;
    };
    std::vector<double> own, across;
    for (std::size_t i = 0; i < first.size(); ++i) own.push_back(best_match(first[i], i));
    for (const std::vector<double>& bar : second) across.push_back(best_match(bar, first.size()));
    EXPECT_LT(median(across), median(own) - 0.08)
        << "second groove to the first: " << median(across) << "; the first groove to itself: " << median(own);
}


// What a bar sounds like, beyond its notes: the level in 16 bands spaced evenly in pitch from
// 120 Hz to 16 kHz (log of the power over the bar's 2048-sample Hann frames; the lowest band holds
// two of their bins).
std::vector<double> bar_timbre(const Track& t, int bar) {
    constexpr int size = frame_size, bands = 16;
    constexpr double lowest = 120.0, highest = 16000.0;
    std::vector<double> power(bands, 1e-12);
    bar_frames(t, bar, [&](long, const std::vector<std::complex<double>>& frame) {
        for (int k = 1; k < size / 2; ++k) {
            const double hz = static_cast<double>(k) * rate / size;
            const int band = static_cast<int>(std::floor(bands * std::log(hz / lowest) / std::log(highest / lowest)));
            if (band >= 0 && band < bands) power[band] += std::norm(frame[k]);
        }
    });
    for (double& p : power) p = std::log10(p);
    return power;
}

// How alike two stretches of `bars` bars are, bar against bar: the mean correlation of what
// `describe` makes of each pair.
template <class Describe>
double alike(const Track& t, int first, int second, int bars, Describe describe) {
    double sum = 0.0;
    for (int k = 0; k < bars; ++k) sum += correlation(describe(t, first + k), describe(t, second + k));
    return sum / bars;
}

// The grooves develop instead of restating themselves. The first groove's third phrase is not its
// first again, nor its fourth its second: a new progression under the A part, new layers and
// another texture each time (a phrase played again with an octave or a harmony added matches its
// first time in notes and in sound). And the second groove's last four bars, a whole tone up, are
// not its first four.
TEST(Soundtrack, PhrasesOfTheGroovesDoNotRestateOneAnother) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    struct Pair {
        const char* what;
        int first, second, bars;
        double notes_below;  // the key lift moves every note: far from its first four bars
    };
    const Pair pairs[] = {{"the first groove's A parts", 22, 38, 8, 0.9},
                          {"the first groove's B parts", 30, 46, 8, 0.9},
                          {"the second groove's first and last four bars", 70, 78, 4, 0.6}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        const double notes = alike(t, p.first, p.second, p.bars, bar_chroma);
        const double sound = alike(t, p.first, p.second, p.bars, bar_timbre);
        std::printf("%s: notes %.3f, sound %.3f\n", p.what, notes, sound);
        EXPECT_LT(notes, p.notes_below) << "the notes, bar against bar";
        EXPECT_LT(sound, 0.77) << "the sound, bar against bar";
    }
}

// Under the rising logo the build climbs bar by bar to the flash: from the bar after the reveal's
// hit, every bar is louder than the one before (a pad that carries the first bars and then makes
// room leaves them level).
TEST(Soundtrack, BuildRisesBarByBarToTheFlash) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::vector<double> p = filtered_power(t, k_weighting());
    auto bar_lufs = [&](int bar) {
        return lufs(power_between(p, (1 + 4 * bar) * beat_seconds, (5 + 4 * bar) * beat_seconds));
    };
    for (int bar = 8; bar < 14; ++bar)
        EXPECT_GT(bar_lufs(bar), bar_lufs(bar - 1)) << "bar " << bar << " (beat " << 1 + 4 * bar << ")";
}

// The second groove is the widest stretch of grooves (chorused pads, stabs spread to the sides):
// its side at most 8.5 dB under its mid. And the breakdown's middle, 160 Hz to 1 kHz, is filled
// under the music box: at most 10 dB under the first groove's.
TEST(Soundtrack, SecondGrooveIsWideAndTheBreakdownHasAMiddle) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    auto side_under_mid = [&](double from_beat, double to_beat) {
        const long a = std::lround(from_beat * beat_seconds * rate), b = std::lround(to_beat * beat_seconds * rate);
        double mid = 0.0, side = 0.0;
        for (long i = a; i < b; ++i) {
            const double l = t.samples[2 * i], r = t.samples[2 * i + 1];
            mid += 0.25 * (l + r) * (l + r);
            side += 0.25 * (l - r) * (l - r);
        }
        return 10.0 * std::log10(mid / side);
    };
    const double second = side_under_mid(cue(CueId::ball_out) + 1, cue(CueId::pulse_off) - 1);
    std::printf("second groove: side %.1f dB under mid\n", second);
    EXPECT_LT(second, 8.5);

    std::vector<Biquad> middle = high_pass(160.0);
    for (const Biquad& b : low_pass(1000.0)) middle.push_back(b);
    const std::vector<double> p = filtered_power(t, middle);
    const double breakdown = 10.0 * std::log10(power_between(p, (cue(CueId::ball_in) + 1) * beat_seconds,
                                                             (cue(CueId::ball_out) - 2) * beat_seconds));
    const double groove = 10.0 * std::log10(power_between(p, (cue(CueId::pulse_on) + 1) * beat_seconds,
                                                          (cue(CueId::ball_in) - 1) * beat_seconds));
    std::printf("160 Hz to 1 kHz: breakdown %.1f dB, first groove %.1f dB\n", breakdown, groove);
    EXPECT_GT(breakdown, groove - 10.0);
}

// The low end is mono, so that it stays whole on one speaker or a summed club rig: below 120 Hz,
// the difference of the channels stays well under their sum in every half second with a real low end,
// the big hits included. (The mix folds the side to mono 24 dB per octave below 150 Hz, so a trace of
// side remains near 120 Hz; a low instrument panned off the centre brings far more.)
TEST(Soundtrack, LowEndIsMonoThroughout) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    std::vector<Biquad> mid_filter = low_pass(120.0), side_filter = mid_filter;
    constexpr long window = rate / 2;
    double mid = 0.0, side = 0.0, worst = -200.0, worst_at = 0.0;
    for (long i = 0; i < t.frames(); ++i) {
        const double l = t.samples[2 * i] / 32768.0, r = t.samples[2 * i + 1] / 32768.0;
        double m = 0.5 * (l + r), s = 0.5 * (l - r);
        for (Biquad& b : mid_filter) m = b.step(m);
        for (Biquad& b : side_filter) s = b.step(s);
        mid += m * m;
        side += s * s;
        if ((i + 1) % window == 0) {
            // Stretches with a low end worth the name.
            if (10.0 * std::log10(mid / window + 1e-15) > -30.0 && 10.0 * std::log10(side / mid) > worst) {
                worst = 10.0 * std::log10(side / mid);
                worst_at = static_cast<double>(i + 1 - window) / rate;
            }
            mid = side = 0.0;
        }
    }
    EXPECT_LT(worst, -15.0) << "dB of side against mid below 120 Hz, in the half second from " << worst_at << " s";
}

// Draws something in feedback mode under a box view wide enough for every scene's whole extent.
bool draws_anything(const std::function<void()>& draw) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    load_box_view(-12.0, 12.0, -12.0, 12.0, 60.0);
    glBindTexture(GL_TEXTURE_2D, 0);
    const bool any = !capture_feedback(draw).empty();
    glPopMatrix();
    return any;
}

// Every cue of the score is a cut of the picture: what the scenes show just before the cue's
// beat differs from what they show just after it (10 ms either side), by the scenes' own windows.
TEST(Soundtrack, CueTableMatchesWherePictureCuts) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const auto drawn = [](Cue cue, double b) { return draws_anything([&] { draw_cue(cue, state_at(b)); }); };
    const auto tape_screen = [&](double b) { return drawn(Cue::tape_boot, b); };
    const auto title_cards = [&](double b) { return drawn(Cue::title_cards, b); };
    const auto logo_reveal = [&](double b) { return drawn(Cue::logo_reveal, b); };
    const auto tape_ghost = [&](double b) { return drawn(Cue::tape_ghost, b); };
    const auto tape_stop = [&](double b) { return drawn(Cue::tape_stop, b); };
    const auto flash = [](double b) {
        LoopState state = state_at(b);
        if (cue_holds(Cue::flash, state.beat)) fade_flash(state.flash_screen);
        const bool drawn = draws_anything([&] { draw_cue(Cue::flash, state); });
        return drawn && state.flash_screen < 1.0;
    };
    const auto landscape = [&](double b) { return drawn(Cue::landscape, b); };
    const auto ball = [&](double b) { return drawn(Cue::ball, b); };
    const auto pulse = [](double b) { return flash_beat_for(beat_at(b)) > 0.0; };
    const auto ended = [](double b) { return rounded_beat(b) >= end_beat; };
    // The tape pass over a plain captured frame: its colour, and whether anything shows at all.
    const auto tape_over = [&](double b, float red, float green, float blue) {
        glClearColor(red, green, blue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        run_tape_pass(h.assets, beat_at(b));
        return read_back_buffer(0, 0, capture_width, capture_height);
    };
    const auto coloured = [&](double b) {
        const RgbaImage picture = tape_over(b, 0.8f, 0.1f, 0.1f);
        double red = 0.0, green = 0.0;
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
            red += picture.pixels[i];
            green += picture.pixels[i + 1];
        }
        return red > 2.0 * green;
    };
    const auto lit = [&](double b) {
        const RgbaImage picture = tape_over(b, 0.7f, 0.7f, 0.7f);
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
            if (picture.pixels[i] > 0 || picture.pixels[i + 1] > 0 || picture.pixels[i + 2] > 0) return true;
        return false;
    };
    const auto distorted = [&](double b) {
        run_tape_pass(h.assets, beat_at(b));
        GLfloat value = -1.0f;
        glGetUniformfv(h.assets.pass.program_ref, h.assets.pass.uDistortion, &value);
        return value > 0.5f;
    };

    struct Cut {
        CueId id;
        std::function<bool(double)> shown;
        bool before, after;
    };
    const Cut cuts[] = {
        {CueId::title_cards_in, title_cards, false, true}, {CueId::tape_screen_out, tape_screen, true, false},
        {CueId::distortion_off, distorted, true, false},   {CueId::logo_reveal_in, logo_reveal, false, true},
        {CueId::logo_reveal_in, title_cards, true, false}, {CueId::white_flash, flash, false, true},
        {CueId::landscape_in, landscape, false, true},     {CueId::pulse_on, pulse, false, true},
        {CueId::ball_in, ball, false, true},               {CueId::ball_out, ball, true, false},
        {CueId::ball_out, pulse, false, true},             {CueId::pulse_off, pulse, true, false},
        {CueId::logo_reveal_in, tape_ghost, false, true},  {CueId::tracking_lost, coloured, true, false},
        {CueId::deck_stop, tape_stop, false, true},        {CueId::tape_dark, lit, true, false},
        {CueId::end, ended, false, true},
    };
    std::vector<bool> checked(std::size(cue_table), false);
    for (const Cut& c : cuts) {
        const double at = cue(c.id);
        SCOPED_TRACE(testing::Message() << "cue at beat " << at);
        EXPECT_EQ(c.shown(at - 0.0167), c.before);
        EXPECT_EQ(c.shown(at + 0.0167), c.after);
        for (std::size_t k = 0; k < std::size(cue_table); ++k)
            if (cue_table[k].id == c.id) checked[k] = true;
    }
    for (std::size_t k = 0; k < std::size(cue_table); ++k) EXPECT_TRUE(checked[k]) << "cue at " << cue_table[k].beat;
}

// A captured MP4 carries the music as a live run plays it: the frame at raw beat b with music time
// b x 600 ms. The capture's audio is found in the track by cross-correlation; a range from the
// clock's zero opens with the 60 ms of silence before music time 0.
TEST(Soundtrack, CapturedMp4PlaysTheMusicAsLive) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    const std::filesystem::path dir = make_temp_dir("zuno-capture-sync");
    struct Range {
        double from, to;
    };
    constexpr int fps = 20;
    for (const Range& r : {Range{56.0, 58.0}, Range{-0.1, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "beats " << r.from << " to " << r.to);
        const std::string mp4 = (dir / "range.mp4").string(), raw = (dir / "audio.raw").string();
        ASSERT_EQ(run_command(std::string(ZUNO_CAPTURE) + " --quiet --mp4 " + mp4 + " --from " + std::to_string(r.from) +
                              " --to " + std::to_string(r.to) + " --fps " + std::to_string(fps) + " --shrink 8"),
                  0);
        ASSERT_EQ(run_command("ffmpeg -v error -y -i " + mp4 + " -vn -f s16le -ac 2 -ar 44100 " + raw), 0);
        const std::string bytes = read_bytes(raw);
        std::vector<double> got(bytes.size() / 4);
        for (std::size_t i = 0; i < got.size(); ++i) {
            std::int16_t lr[2];
            std::copy_n(bytes.data() + 4 * i, 4, reinterpret_cast<char*>(lr));
            got[i] = 0.5 * (lr[0] + lr[1]);
        }
        ASSERT_GT(got.size(), static_cast<std::size_t>(rate / 2));
        // The first frame is the first of the fps grid at or after --from; its raw beat b sets the
        // music time at the start of the video.
        const long first = static_cast<long>(std::ceil((r.from + bpm_sync) * 60000.0 / bpm * fps / 1000.0 - 1e-9));
        const double first_beat = first * 1000.0 / fps * bpm / 60000.0 - bpm_sync;
        const long expected = std::lround(first_beat * beat_seconds * rate);
        auto reference = [&](long i) {
            return i < 0 || i >= t.frames() ? 0.0 : 0.5 * (t.samples[2 * i] + t.samples[2 * i + 1]);
        };
        // Lags up to 100 ms either way, over the first half second of the video.
        long best_lag = 0;
        double best = -2.0;
        const long n = std::min<long>(static_cast<long>(got.size()), rate / 2);
        for (long lag = -rate / 10; lag <= rate / 10; ++lag) {
            double dot = 0.0, norm = 0.0;
            for (long i = 0; i < n; ++i) {
                const double x = reference(expected + lag + i);
                dot += x * got[i];
                norm += x * x;
            }
            const double c = dot / std::sqrt(norm + 1e-9);
            if (c > best) {
                best = c;
                best_lag = lag;
            }
        }
        EXPECT_NEAR(best_lag * 1000.0 / rate, 0.0, 1.0) << "ms later than live";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
