// The picture's clock against the music's own position: a run of frames simulated with the
// decoder's stepped position, stops and continues, stalls of the sound and jumps with S.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "app/music_sync.hpp"

namespace {

constexpr double decoder_step_ms = 2048.0 * 1000.0 / 44100.0;  // the mixer's buffer: 46.4 ms

struct Scenario {
    const char* name;
    double frame_ms;           // time between frames
    double frame_jitter_ms;    // plus up to this much, at random
    double stop_at_ms = -1.0;  // the process stopped at this music time...
    double stop_for_ms = 0.0;  // ...for this long: no frames, the music stands still
    double stall_at_ms = -1.0; // the sound alone stalls at this music time...
    double stall_for_ms = 0.0; // ...for this long, while frames go on
    int skips = 0;             // presses of S, one every two seconds from the second second
};

struct Outcome {
    std::vector<double> corrections;  // each with the tick it was made at
    std::vector<double> made_at;
    double final_offset_ms = 0.0;     // music's zero less the clock's (without S), at the end
};

// Runs frames for 20 s of ticks. The music starts at tick 1000, the clock's zero 60 ms before it,
// as start-up sets them; the decoder's position moves in whole buffers and is one buffer ahead of
// what is heard.
Outcome simulate(const Scenario& s) {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> jitter(0.0, s.frame_jitter_ms);
    MusicSync sync;
    double ts_start = 1000.0 - 60.0;
    double skipped = 0.0;
    double heard = 0.0;  // music time
    double stalled = 0.0;
    double ticks = 1000.0;
    int skips_done = 0;
    Outcome out;
    while (ticks < 21000.0) {
        double step = s.frame_ms + jitter(random);
        if (s.stop_at_ms >= 0.0 && heard < s.stop_at_ms && heard + step >= s.stop_at_ms) ticks += s.stop_for_ms;
        ticks += step;
        double advance = step;
        if (s.stall_at_ms >= 0.0 && heard + step >= s.stall_at_ms && stalled < s.stall_for_ms) {
            const double before = std::max(0.0, s.stall_at_ms - heard);  // music heard up to the stall
            const double stall = std::min(step - before, s.stall_for_ms - stalled);
            stalled += stall;
            advance = step - stall;
        }
        heard += advance;
        if (skips_done < s.skips && ticks - 1000.0 >= 2000.0 * (skips_done + 1)) {
            ts_start -= 4000.0;
            sync.skipped_ms += 4000.0;
            skipped += 4000.0;
            ++skips_done;
        }
        const double position = std::floor((heard + decoder_step_ms) / decoder_step_ms) * decoder_step_ms / 1000.0;
        const double correction = music_clock_correction(sync, ticks, position, ts_start);
        if (correction != 0.0) {
            out.corrections.push_back(correction);
            out.made_at.push_back(ticks);
        }
        ts_start += correction;
    }
    out.final_offset_ms = (ticks - heard) - (ts_start + skipped);
    return out;
}

TEST(MusicSync, LeavesARunWithoutStopsAloneAtAnyFrameRate) {
    const Scenario steady[] = {
        {"SixtyFps", 16.7, 0.0},
        {"SevenFps", 140.0, 10.0},
        {"JitteryFrames", 5.0, 400.0},
        {"SkipsWithS", 16.7, 3.0, -1.0, 0.0, -1.0, 0.0, 5},
        // A stall shorter than the limit: the sound is a little late, and that is left alone.
        {"ShortStall", 16.7, 3.0, -1.0, 0.0, 4000.0, 60.0},
    };
    for (const Scenario& s : steady) {
        const Outcome out = simulate(s);
        EXPECT_TRUE(out.corrections.empty()) << s.name << ": first correction " << out.corrections.front();
    }
}

TEST(MusicSync, PutsThePictureBackWithTheMusicAfterAStopOrAStall) {
    struct Case {
        Scenario scenario;
        double correction_ms;  // about
    };
    const Case cases[] = {
        {{"StopOfTenSeconds", 16.7, 3.0, 5000.0, 10000.0}, 10000.0},
        {{"StopAtSevenFps", 140.0, 10.0, 5000.0, 3000.0}, 3000.0},
        {{"StopBetweenSkips", 16.7, 3.0, 5000.0, 2500.0, -1.0, 0.0, 4}, 2500.0},
        {{"StallOfTheSound", 16.7, 3.0, -1.0, 0.0, 4000.0, 250.0}, 250.0},
        // Before the first look at the music: the designed start is the measure.
        {{"StopInTheFirstFrame", 16.7, 3.0, 20.0, 6000.0}, 6000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario.name);
        const Outcome out = simulate(c.scenario);
        // One correction after a stop; a stall, seen while it lasts, may take two.
        ASSERT_GE(out.corrections.size(), 1u);
        ASSERT_LE(out.corrections.size(), c.scenario.stop_at_ms >= 0.0 ? 1u : 2u);
        double corrected = 0.0;
        for (double correction : out.corrections) corrected += correction;
        // Within a decoder step and a frame of the real drift.
        EXPECT_NEAR(corrected, c.correction_ms, decoder_step_ms + c.scenario.frame_ms + c.scenario.frame_jitter_ms);
        // Soon: within two windows of the frames going on again.
        const double back_at = 1000.0 + (c.scenario.stop_at_ms >= 0.0 ? c.scenario.stop_at_ms + c.scenario.stop_for_ms
                                                                       : c.scenario.stall_at_ms + c.scenario.stall_for_ms);
        EXPECT_LT(out.made_at.back() - back_at, 2 * music_sync_window_ms + 4 * (c.scenario.frame_ms + c.scenario.frame_jitter_ms));
        // And the picture ends where a run without the stop would be, against the music.
        const Outcome plain = simulate({"Plain", c.scenario.frame_ms, c.scenario.frame_jitter_ms, -1.0, 0.0, -1.0, 0.0,
                                        c.scenario.skips});
        EXPECT_NEAR(out.final_offset_ms, plain.final_offset_ms, decoder_step_ms + c.scenario.frame_ms);
    }
}

TEST(MusicSync, IgnoresAMusicThatReportsNoPosition) {
    MusicSync sync;
    for (double ticks = 0.0; ticks < 5000.0; ticks += 16.0) {
        EXPECT_EQ(music_clock_correction(sync, ticks, -1.0, 0.0), 0.0);
        EXPECT_EQ(music_clock_correction(sync, ticks, NAN, 0.0), 0.0);
    }
    EXPECT_FALSE(sync.has_reference);
}

}  // namespace
