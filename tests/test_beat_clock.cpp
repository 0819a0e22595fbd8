// The beat clock: time values from milliseconds, the rounded beat and the recorded-beats line.
#include <gtest/gtest.h>

#include "core/beat_clock.hpp"

// Checks, from fixed tables, how milliseconds become a fractional beat, how that beat rounds to a
// whole one, and how beats are printed. The expected values fit beat = (ms - 60) / 600, so 34380
// ms is beat 57.2. The rounding of ties decides where the run ends: 215760 ms is beat 359.5, which
// goes up to 360.
struct ClockCase {
    double millis;
    double beat, interbeat, interbeat2;
};

TEST(BeatClock, TimeValuesFromMilliseconds) {
    const ClockCase cases[] = {
        {0.0, -0.1, -0.1, -0.05},        // before the first beat: truncation toward zero keeps it negative
        {30.0, -0.05, -0.05, -0.025},
        {60.0, 0.0, 0.0, 0.0},
        {360.0, 0.5, 0.5, 0.25},
        {960.0, 1.5, 0.5, 0.75},
        {1260.0, 2.0, 0.0, 0.0},
        {34380.0, 57.2, 0.2, 0.6},
        {215760.0, 359.5, 0.5, 0.75},
    };
    for (const ClockCase& c : cases) {
        const BeatState b = compute_beat_state(c.millis);
        EXPECT_DOUBLE_EQ(b.current_millis, c.millis);
        // interbeat is the fraction of the current beat and interbeat2 the position within a pair
        // of beats: 57.2 leaves 0.2, and 1.2 out of 2 beats is 0.6.
        EXPECT_NEAR(b.current_beat, c.beat, 1e-9) << c.millis;
        EXPECT_NEAR(b.interbeat, c.interbeat, 1e-9) << c.millis;
        EXPECT_NEAR(b.interbeat2, c.interbeat2, 1e-9) << c.millis;
        // Before the first beat this exceeds 1: at 0 ms interbeat is -0.1, which gives 1.1.
        EXPECT_DOUBLE_EQ(b.rvr_interbeat, 1.0 - b.interbeat);
        EXPECT_EQ(b.flash_beat, 0.0);
    }
}

TEST(BeatClock, RoundedBeatTiesGoToEven) {
    const std::pair<double, long> cases[] = {
        {-0.1, 0},   {0.0, 0},    {0.49, 0},   {0.5, 0},    {0.51, 1},   {1.5, 2},
        {2.5, 2},    {3.5, 4},    {9.5, 10},   {10.5, 10},  {25.5, 26},  {56.5, 56},
        {56.6, 57},  {57.5, 58},  {58.5, 58},  {359.49, 359}, {359.5, 360}, {360.5, 360},
        {-0.5, 0},   {-1.5, -2},
    };
    for (auto [beat, rounded] : cases) EXPECT_EQ(rounded_beat(beat), rounded) << beat;
}

TEST(BeatClock, WholeMillisecondHalvesLandOnExactHalfBeats) {
    // 600 x N + 360 ms gives exactly N + 0.5, which then rounds to the even neighbour.
    for (long n : {0L, 1L, 2L, 9L, 10L, 56L, 57L, 58L, 359L}) {
        const BeatState b = compute_beat_state(600.0 * n + 360.0);
        // Compared exactly, because a beat a hair above 0.5 would round to 1 instead of 0.
        EXPECT_EQ(b.current_beat, n + 0.5) << n;
        EXPECT_EQ(rounded_beat(b), n % 2 == 0 ? n : n + 1) << n;
    }
}

TEST(BeatClock, TheRunEndsFromTheFrameAtOrBeyond215760Milliseconds) {
    EXPECT_LT(rounded_beat(compute_beat_state(215759.0)), end_beat);
    EXPECT_GE(rounded_beat(compute_beat_state(215760.0)), end_beat);
    EXPECT_GE(rounded_beat(compute_beat_state(216500.0)), end_beat);
}

TEST(BeatClock, BeatListIsShortestRoundTripPositional) {
    // Whole values keep their ".0", and nonzero values smaller in size than 0.0001 take an
    // exponent: 0.0001 stays as it is, 0.00005 prints as 5e-05.
    const std::pair<std::vector<double>, std::string> cases[] = {
        {{}, "[]"},
        {{59.9, 61.56666666666666, 62.0}, "[59.9, 61.56666666666666, 62.0]"},
        {{0.00005}, "[5e-05]"},
        {{0.0001, 0.5, -0.1}, "[0.0001, 0.5, -0.1]"},
        {{-0.00001}, "[-1e-05]"},
        {{0.0}, "[0.0]"},
        {{359.5, 1234567.0}, "[359.5, 1234567.0]"},
        {{0.1 + 0.2}, "[0.30000000000000004]"},
    };
    for (const auto& [values, line] : cases) EXPECT_EQ(format_beat_list(values), line);
}

TEST(BeatClock, BeatListValuesReadBackToTheSameDouble) {
    for (double v : {57.199999999999996, 1.0 / 3.0, 215.89999999999998, 1e-7, 123.456}) {
        EXPECT_EQ(std::stod(format_beat(v)), v) << format_beat(v);
    }
}
