// The pacing of the live loop on simulated displays and sleeps: how many steps a second, and how
// close two steps may come, for the desktop's wait and the browser's display frames.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_pacing.hpp"

namespace {

struct Steps {
    std::vector<double> starts;  // when each step's frame started, ms
    double rate() const { return (starts.size() - 1) * 1000.0 / (starts.back() - starts.front()); }
    double shortest() const {
        double least = 1e9;
        for (std::size_t k = 1; k < starts.size(); ++k) least = std::min(least, starts[k] - starts[k - 1]);
        return least;
    }
};

// A small deterministic wobble in [-amount, amount], as real timers have.
double wobble(int k, double amount) { return amount * (((k * 7919) % 101) / 50.0 - 1.0); }

// The browser: a display frame every 1000/hz ms (with a wobble), each stepping or let pass.
Steps browser_steps(double hz, double seconds = 20.0) {
    FramePacer pacer = browser_pacer;
    Steps steps;
    for (int k = 0; k * 1000.0 / hz < seconds * 1000.0; ++k) {
        const double now = k * 1000.0 / hz + wobble(k, 0.4);
        if (pacing_wait_ms(pacer, now) > 0.0) continue;
        note_frame_start(pacer, now);
        steps.starts.push_back(now);
    }
    return steps;
}

// The desktop: frames that take `work_ms` to draw and a sleep that overslips by up to
// `oversleep_ms`, with no refresh to wait for (a virtual X server).
Steps desktop_steps(double work_ms, double oversleep_ms, double seconds = 20.0) {
    FramePacer pacer = desktop_pacer;
    Steps steps;
    double now = 0.0;
    for (int k = 0; now < seconds * 1000.0; ++k) {
        const double wait = pacing_wait_ms(pacer, now);
        if (wait > 0.0) now += wait + oversleep_ms * (wobble(k, 0.5) + 0.5);
        note_frame_start(pacer, now);
        steps.starts.push_back(now);
        now += work_ms + wobble(k + 3, work_ms * 0.1);
    }
    return steps;
}

}  // namespace

TEST(FramePacing, BrowserStepsSixtyTimesASecondOnEveryDisplayFromSixtyHertzUp) {
    for (double hz : {59.94, 60.0, 60.05, 75.0, 90.0, 100.0, 120.0, 144.0, 165.0, 240.0}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        EXPECT_NEAR(browser_steps(hz).rate(), 60.0, 0.6);
    }
}

TEST(FramePacing, BrowserStepsEveryDisplayFrameBelowSixtyHertz) {
    for (double hz : {24.0, 30.0, 50.0}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        EXPECT_NEAR(browser_steps(hz).rate(), hz, 0.1);
    }
}

TEST(FramePacing, BrowserAtSixtyHertzLetsNoDisplayFramePass) {
    // A display near 60 Hz, a little fast or slow: every refresh steps, none is dropped now and then.
    for (double hz : {59.94, 60.0, 60.05}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        const Steps steps = browser_steps(hz);
        EXPECT_GT(steps.shortest(), 1000.0 / hz - 1.0);
        EXPECT_EQ(steps.starts.size(), static_cast<std::size_t>(std::ceil(20.0 * hz)));
    }
}

TEST(FramePacing, DesktopHoldsSixtyASecondAndNoFrameComesEarly) {
    struct Case {
        double work_ms, oversleep_ms;
    };
    for (const Case c : {Case{1.0, 0.0}, Case{6.0, 0.1}, Case{6.0, 0.4}, Case{12.0, 0.3}, Case{15.5, 0.1}}) {
        SCOPED_TRACE(testing::Message() << "work " << c.work_ms << " ms, oversleep " << c.oversleep_ms << " ms");
        const Steps steps = desktop_steps(c.work_ms, c.oversleep_ms);
        EXPECT_NEAR(steps.rate(), 60.0, 0.5);
        EXPECT_GE(steps.shortest(), paced_frame_ms - 0.5 - 1e-9);
    }
}

TEST(FramePacing, DesktopAfterALateFrameDoesNotCatchUp) {
    // One frame of 40 ms: the next starts as soon as it ends, and the one after a full 1/60 s
    // later less the slack at most; no burst of short frames follows to make up for it.
    FramePacer pacer = desktop_pacer;
    note_frame_start(pacer, 0.0);
    EXPECT_DOUBLE_EQ(pacing_wait_ms(pacer, 5.0), paced_frame_ms - 5.0);
    note_frame_start(pacer, paced_frame_ms);
    EXPECT_DOUBLE_EQ(pacing_wait_ms(pacer, paced_frame_ms + 40.0), 0.0);
    note_frame_start(pacer, paced_frame_ms + 40.0);
    EXPECT_GE(pacing_wait_ms(pacer, paced_frame_ms + 40.0), paced_frame_ms - desktop_pacer.slack_ms);
}

TEST(FramePacing, SlowMachinesTakeOneStepAFrame) {
    for (double work : {20.0, 33.0, 70.0}) {
        SCOPED_TRACE(testing::Message() << "work " << work << " ms");
        EXPECT_NEAR(desktop_steps(work, 0.2).rate(), 1000.0 / work, 1000.0 / work * 0.05);
    }
}

TEST(FramePacing, SwapIntervalMatchesWholeMultiplesOfSixtyHertz) {
    struct Case {
        int hz, interval;
    };
    for (const Case c : {Case{0, 1}, Case{50, 1}, Case{59, 1}, Case{60, 1}, Case{75, 1}, Case{120, 2}, Case{144, 1},
                         Case{180, 3}, Case{240, 4}, Case{165, 1}, Case{360, 6}}) {
        EXPECT_EQ(swap_interval_for(c.hz), c.interval) << c.hz << " Hz";
    }
}
