// The committed soundtrack, decoded by the intro's own decoder (SDL_mixer, MP3 through libmpg123),
// measured against the beat grid the picture runs on: 100 beats per minute, beat N at N x 600 ms.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

TEST(Soundtrack, OnsetAutocorrelationPeaksAtOneBeat) {
    const Track& t = track();
    ASSERT_EQ(t.error, "");
    // Onset strength: how much the low-band envelope rises from one block to the next.
    const std::vector<double> env = low_envelope(t);
    std::vector<double> onset(env.size(), 0.0);
    for (std::size_t k = 1; k < env.size(); ++k) onset[k] = std::max(0.0, env[k] - env[k - 1]);
    // Lags from 0.34 s to 1 s: one beat is the only whole number of beats in that range.
    const long min_lag = std::lround(0.34 / block_seconds), max_lag = std::lround(1.0 / block_seconds);
    std::vector<double> corr(max_lag + 2, 0.0);
    for (long lag = min_lag - 1; lag <= max_lag + 1; ++lag)
        for (std::size_t k = lag; k < onset.size(); ++k) corr[lag] += onset[k] * onset[k - lag];
    long best = min_lag;
    for (long lag = min_lag; lag <= max_lag; ++lag)
        if (corr[lag] > corr[best]) best = lag;
    // Parabolic interpolation between the neighbouring lags.
    const double y0 = corr[best - 1], y1 = corr[best], y2 = corr[best + 1];
    const double offset = 0.5 * (y0 - y2) / (y0 - 2.0 * y1 + y2);
    const double period_ms = (best + offset) * block_seconds * 1000.0;
    EXPECT_NEAR(period_ms, 600.0, 2.0) << "tempo " << 60000.0 / period_ms << " BPM";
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

}  // namespace
