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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "cues.hpp"
#include "post/tape_pass.hpp"
#include "scenes/ball.hpp"
#include "scenes/landscape.hpp"
#include "scenes/logo_reveal.hpp"
#include "scenes/tape_boot.hpp"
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
    ScrollerTrack lower = make_lower_track(), upper = make_upper_track();
    const TextImages& text = h.assets.text;
    const auto tape_screen = [&](double b) { return draws_anything([&] { draw_tape_boot(beat_at(b), text); }); };
    const auto title_cards = [&](double b) { return draws_anything([&] { draw_title_cards(beat_at(b), text); }); };
    const auto logo_reveal = [](double b) { return draws_anything([&] { draw_logo_reveal(beat_at(b)); }); };
    const auto flash = [](double b) {
        double flash_screen = 1.0;
        fade_flash(flash_screen, beat_at(b));
        const bool drawn = draws_anything([&] { draw_flash(beat_at(b), flash_screen); });
        return drawn && flash_screen < 1.0;
    };
    const auto landscape = [&](double b) {
        return draws_anything([&] { draw_landscape(beat_at(b), -15.0, lower, upper, text, h.assets.logo_tex); });
    };
    const auto ball = [](double b) { return draws_anything([&] { draw_ball(beat_at(b)); }); };
    const auto pulse = [](double b) { return flash_beat_for(beat_at(b)) > 0.0; };
    const auto ended = [](double b) { return rounded_beat(b) >= end_beat; };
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
    char dir_template[] = "/tmp/zuno-capture-sync-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::filesystem::path dir = dir_template;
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
        std::ifstream in(raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
