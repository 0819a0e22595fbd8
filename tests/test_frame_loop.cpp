// The frame step driven with a fake clock and hand-made events: keys, the ends of the run and the
// per-frame counters.
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/beat_clock.hpp"
#include "support/harness.hpp"

namespace {

// The defaults make a plain first press. SDL_Event is a union whose members share the leading type
// field; the state is derived from the type so that a release never claims to be pressed.
SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

// Each test gets a fresh LoopState whose clock starts at tick 0, so the ticks passed to frame()
// are milliseconds since the start until a test moves ts_start. A failed ASSERT in SetUp keeps the
// test body from running with a null assets pointer.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        Harness& h = started_intro();
        ASSERT_EQ(h.error, "");
        assets = &h.assets;
        state = LoopState{};
        state.ts_start = 0.0;
    }
    FrameOutcome frame(std::uint32_t ticks, std::vector<SDL_Event> events = {}) {
        return run_frame(state, *assets, ticks, events);
    }
    std::string farewell() const {
        std::ostringstream out;
        write_farewell(out, state);
        return out.str();
    }
    const Assets* assets = nullptr;
    LoopState state;
};

}  // namespace

TEST_F(FrameLoop, SpaceRecordsThePreviousFramesBeatOncePerPress) {
    // Before any frame the clock stands at its zero: -0.1 beats.
    ASSERT_EQ(frame(1000, {key(SDLK_SPACE)}), FrameOutcome::running);
    const double first = state.beat.current_beat;
    // At 100 beats a minute, 1000 ms are 1.667 beats; less the 0.1 offset, the clock reads about
    // 1.567.
    EXPECT_NEAR(first, 1000 * 100 / 60000.0 - 0.1, 1e-12);
    // Events are handled before the clock advances, so all three presses record the beat of the
    // frame at tick 1000, not that of tick 1600.
    ASSERT_EQ(frame(1600, {key(SDLK_SPACE), key(SDLK_SPACE), key(SDLK_SPACE)}), FrameOutcome::running);
    const std::vector<double> expected = {-0.1, first, first, first};
    EXPECT_EQ(state.mus_beat_sync, expected);
}

TEST_F(FrameLoop, SkipKeyWithOrWithoutShiftRepeatsAndOtherKeysIgnored) {
    frame(100, {key(SDLK_s)});
    // A skip moves the start 4000 ms back instead of changing the ticks. The same frame already
    // shows it: 4100 ms elapsed give about 6.733 beats.
    EXPECT_DOUBLE_EQ(state.ts_start, -4000.0);
    EXPECT_NEAR(state.beat.current_beat, 4100 * 100 / 60000.0 - 0.1, 1e-12);
    frame(200, {key(SDLK_s, KMOD_LSHIFT), key(SDLK_s, KMOD_RSHIFT)});
    EXPECT_DOUBLE_EQ(state.ts_start, -12000.0);
    frame(300, {key(SDLK_s, KMOD_NONE, 1), key(SDLK_SPACE, KMOD_NONE, 1), key(SDLK_s, KMOD_NONE, 0, SDL_KEYUP),
                key(SDLK_SPACE, KMOD_NONE, 0, SDL_KEYUP), key(SDLK_a), key(SDLK_RETURN), key(SDLK_ESCAPE, 0, 0, SDL_KEYUP)});
    EXPECT_DOUBLE_EQ(state.ts_start, -12000.0);
    EXPECT_TRUE(state.mus_beat_sync.empty());
}

TEST_F(FrameLoop, EscapeAndWindowClosePrintTheSameTwoLines) {
    frame(2000, {key(SDLK_SPACE)});
    frame(3000, {key(SDLK_SPACE)});
    // Both endings start from this copy, so the first one cannot influence the second.
    LoopState after_frames = state;

    EXPECT_EQ(frame(4000, {key(SDLK_ESCAPE)}), FrameOutcome::user_end);
    const std::string by_escape = farewell();
    state = after_frames;
    EXPECT_EQ(frame(4000, {quit()}), FrameOutcome::user_end);
    const std::string by_close = farewell();

    EXPECT_EQ(by_escape, by_close);
    // The list lags one frame behind the presses: the Space at tick 3000 records the beat of tick
    // 2000, about 3.233.
    EXPECT_EQ(by_escape, std::string(zuno_end_caption) + "\n[" + format_beat(-0.1) + ", " +
                             format_beat(2000 * 100 / 60000.0 - 0.1) + "]\n");
    EXPECT_EQ(by_escape.rfind("ZUNO-VESK-12 @ VOR2019 - Thanks for watching!\n", 0), 0u);
}

TEST_F(FrameLoop, EventsAfterTheEndingKeyInTheSameFrameAreNotTaken) {
    EXPECT_EQ(frame(500, {key(SDLK_SPACE), key(SDLK_ESCAPE), key(SDLK_SPACE)}), FrameOutcome::user_end);
    // Only the Space before Escape is recorded.
    EXPECT_EQ(state.mus_beat_sync.size(), 1u);
}

TEST_F(FrameLoop, SequenceEndsAtBeat359Point5AndAlsoWhenAJumpCarriesPastIt) {
    set_clock(state, 1000, 359.49);
    EXPECT_EQ(frame(1000), FrameOutcome::running);
    state.ts_start = 0.0;
    // With the start at 0 and 600 ms a beat, (359.5 + 0.1) * 600 = 215760.
    EXPECT_EQ(frame(215760), FrameOutcome::sequence_end);  // exactly 359.5

    // One frame at 359.0, then S jumps the clock from 359.0 to 365.67 in one go.
    state = LoopState{};
    set_clock(state, 1000, 359.0);
    EXPECT_EQ(frame(1000), FrameOutcome::running);
    EXPECT_EQ(frame(1010, {key(SDLK_s)}), FrameOutcome::sequence_end);
    EXPECT_GT(state.beat.current_beat, 360.5);
}

TEST_F(FrameLoop, ScrollersHoldUntilRoundedBeat58ThenMoveFivePixelsPerFrame) {
    // 57.49 rounds to 57, so the scrollers still hold.
    set_clock(state, 1000, 57.49);
    frame(1000);
    EXPECT_EQ(state.scroll_lower.offset, 0);
    EXPECT_EQ(state.scroll_upper.offset, 0);
    // The start is worked out backwards from the wanted beat: 57.6 beats of 600 ms before tick
    // 1000. The half rounds up to 58, the first beat on which the scrollers move.
    state.ts_start = 1000.0 - (57.5 + bpm_sync) * 600.0;  // exactly 57.5 at tick 1000
    frame(1000);
    EXPECT_EQ(rounded_beat(state.beat), 58);
    EXPECT_EQ(state.scroll_lower.offset, 5);
    EXPECT_EQ(state.scroll_upper.offset, 5);
    frame(1017);
    EXPECT_EQ(state.scroll_lower.offset, 10);
    EXPECT_EQ(state.scroll_upper.offset, 10);
}

TEST_F(FrameLoop, FloorRollsInEveryFrameAndPulseIsSetInItsWindows) {
    // The floor moves from the very first frame, whatever the beat.
    frame(100);
    // From -20, each frame adds 0.05, whatever time has passed.
    EXPECT_DOUBLE_EQ(state.field_scroll, -19.95);
    frame(117);
    EXPECT_DOUBLE_EQ(state.field_scroll, -19.9);

    set_clock(state, 5000, 100.25);
    frame(5000);
    EXPECT_NEAR(state.beat.flash_beat, 0.75, 1e-9);
    set_clock(state, 5000, 230.25);
    frame(5000);
    // The previous frame left the pulse at 0.75, so this also shows that a frame outside the
    // windows clears it.
    EXPECT_EQ(state.beat.flash_beat, 0.0);
}
