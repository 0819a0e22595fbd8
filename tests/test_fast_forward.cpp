// A start at a later beat: the counters and the lasting GL switches as a 60 fps run has them there.
#include <gtest/gtest.h>

#include "app/fast_forward.hpp"
#include "core/gl.hpp"
#include "scenes/landscape.hpp"
#include "support/harness.hpp"

// Before the landscape nothing but the floor has moved; well into it the flash is spent, the
// scrollers have run and blending and the alpha test are on. The floor has rolled once per
// frame of the 60 fps grid before the beat, whatever the beat.
TEST(FastForward, StepsTheCountersAndSwitchesToTheBeat) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Case {
        double beat;
        bool landscape_seen;
    };
    for (const Case c : {Case{-0.1, false}, Case{30.0, false}, Case{100.0, true}}) {
        SCOPED_TRACE(c.beat);
        LoopState state;
        step_to_beat(state, h.assets, c.beat);
        const long frames = first_frame_at(c.beat, fast_forward_fps);
        double floor = -20.0;
        for (long n = 0; n < frames; ++n) advance_floor(floor);
        EXPECT_DOUBLE_EQ(state.field_scroll, floor);
        if (frames > 0) {
            EXPECT_LT(state.beat.current_beat, c.beat) << "the last stepped frame comes before the beat";
        }
        if (c.landscape_seen) {
            EXPECT_LT(state.flash_screen, 0.05);
            EXPECT_GT(state.scroll_lower.offset + state.scroll_lower.index, 0);
            EXPECT_GT(state.scroll_upper.offset + state.scroll_upper.index, 0);
            EXPECT_TRUE(glIsEnabled(GL_BLEND));
            EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
        } else {
            EXPECT_EQ(state.flash_screen, 1.0);
            EXPECT_EQ(state.scroll_lower.offset, 0);
            EXPECT_EQ(state.scroll_upper.offset, 0);
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        }
    }
}
