// Whole frames at fixed beats and counters, compared with stored pictures at a quarter of the size.
// The tolerance lets through the small drift of a different rasteriser version (edges a pixel off,
// a slightly different glyph) and catches a missing, moved or recoloured element.
//
// To store new pictures after a deliberate change of the look, run the cases with
// ZUNO_WRITE_REFERENCES set to the directory to write to (tests/reference from the source root).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/fast_forward.hpp"
#include "app/frame_loop.hpp"
#include "core/gl.hpp"
#include "geometry/logo.hpp"
#include "support/harness.hpp"

namespace {

constexpr int shrink = 4;  // 1920 x 1080 is stored as 480 x 270
// An edge one full-size pixel off changes a stored pixel by at most a quarter of its contrast
// (64 of 255); a missing or moved line or outline changes whole stored pixels by far more.
constexpr double max_mean = 2.0;    // mean difference per channel, 0..255
constexpr int big_difference = 80;  // a pixel differs badly when one of its channels is this far off
constexpr int max_big_pixels = 20;  // of 129,600

RgbaImage shrunk(const RgbaImage& full) {
    RgbaImage small;
    small.width = full.width / shrink;
    small.height = full.height / shrink;
    small.pixels.resize(static_cast<std::size_t>(small.width) * small.height * 4);
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < shrink; ++dy)
                    for (int dx = 0; dx < shrink; ++dx)
                        sum += full.pixels[(static_cast<std::size_t>(y * shrink + dy) * full.width + x * shrink + dx) * 4 + c];
                small.pixels[(static_cast<std::size_t>(y) * small.width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + shrink * shrink / 2) / (shrink * shrink));
            }
        }
    }
    return small;
}

struct Difference {
    double mean = 0;     // over all pixels and the three colour channels
    int max = 0;         // largest channel difference
    int big = 0;   // pixels with a channel at least big_difference off
};

Difference compare(const RgbaImage& a, const RgbaImage& b) {
    Difference d;
    long long total = 0;
    const int pixels = a.width * a.height;
    for (int i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int diff = std::abs(int(a.pixels[i * 4 + c]) - int(b.pixels[i * 4 + c]));
            total += diff;
            worst = std::max(worst, diff);
        }
        d.max = std::max(d.max, worst);
        d.big += worst >= big_difference ? 1 : 0;
    }
    d.mean = static_cast<double>(total) / (3.0 * pixels);
    return d;
}

// Compares `actual` with the stored picture `name`, within the tolerance above; with
// ZUNO_WRITE_REFERENCES set, stores it there instead and skips the comparison.
void holds_stored_picture(const char* name, const RgbaImage& actual) {
    if (const char* dir = std::getenv("ZUNO_WRITE_REFERENCES")) {
        const std::string path = std::string(dir) + "/" + name + ".png";
        ASSERT_EQ(write_png(actual, path), "") << path;
        GTEST_SKIP() << "wrote " << path;
    }
    const std::string path = std::string(ZUNO_SOURCE_DIR) + "/tests/reference/" + name + ".png";
    RgbaImage expected;
    std::string error;
    ASSERT_TRUE(load_rgba_image(path.c_str(), expected, error)) << path << ": " << error;
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);

    const Difference d = compare(actual, expected);
    std::printf("%s: mean %.3f, max %d, %d pixels off by %d or more\n", name, d.mean, d.max, d.big, big_difference);
    const std::string actual_path = testing::TempDir() + name + "-actual.png";
    if (d.mean > max_mean || d.big > max_big_pixels) write_png(actual, actual_path);
    EXPECT_LE(d.mean, max_mean) << "actual picture in " << actual_path;
    EXPECT_LE(d.big, max_big_pixels) << "actual picture in " << actual_path;
}

struct Frame {
    const char* name;
    double beat;
    double field_scroll;
    int lower_offset, upper_offset;  // scroller pixel offsets, past the leading spaces
    bool through_pass;
};

// One frame as a running intro draws it: a new run stepped to the beat at 60 frames a second,
// which leaves the GL and the lasting switches as a run does, then the frame at the exact beat
// with its counters set directly, drawn through the frame path: the scenes' picture, or the
// whole frame with the tape pass.
RgbaImage render(Harness& h, const Frame& f) {
    LoopState state;
    EXPECT_TRUE(skip_to_millis(state, h.assets, millis_for_beat(f.beat), fast_forward_fps));
    state.field_scroll = f.field_scroll;
    state.scroll_lower = make_lower_track();
    state.scroll_upper = make_upper_track();
    state.scroll_lower.offset = f.lower_offset;
    state.scroll_upper.offset = f.upper_offset;
    state.beat = beat_at(f.beat);
    if (f.through_pass) {
        draw_frame(state, h.assets);
    } else {
        draw_scene_picture(state, h.assets);
    }
    return read_back_buffer();
}

void PrintTo(const Frame& f, std::ostream* out) { *out << f.name; }

class ReferenceImages : public testing::TestWithParam<Frame> {};

}  // namespace

TEST_P(ReferenceImages, MatchesTheStoredPicture) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const Frame& f = GetParam();
    const RgbaImage actual = shrunk(render(h, f));

    holds_stored_picture(f.name, actual);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ReferenceImages,
    testing::Values(Frame{"landscape_beat_100_25", 100.25, -13.35, 3000, 3300, false},
                    Frame{"ball_beat_250_5", 250.5, -17.0, 4200, 5200, false},
                    Frame{"landscape_beat_300_4_tape_pass", 300.4, -11.2, 3600, 2900, true}),
    [](const testing::TestParamInfo<Frame>& info) { return std::string(info.param.name); });

namespace {

// A whole frame as the live intro shows it at `beat`: a new run stepped there at 60 frames a
// second, then that frame drawn through the frame path, tape pass and all.
struct TapeStretch {
    const char* name;
    double beat;
};

void PrintTo(const TapeStretch& s, std::ostream* out) { *out << s.name; }

class TapeStretches : public testing::TestWithParam<TapeStretch> {};

}  // namespace

// The stretches of the tape itself: the ghost of the logo before the outline rises, and at the
// end the deck losing its tracking, the snow, the deck's blue screen and the black.
TEST_P(TapeStretches, MatchTheStoredPicture) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    const TapeStretch& s = GetParam();
    LoopState state;
    const double millis = millis_for_beat(s.beat);
    ASSERT_TRUE(skip_to_millis(state, h.assets, millis, fast_forward_fps));
    const std::uint32_t ticks = set_fake_clock(state, millis);
    ASSERT_EQ(run_frame(state, h.assets, ticks, {}), FrameOutcome::running);
    const RgbaImage actual = shrunk(read_back_buffer());

    holds_stored_picture(s.name, actual);
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, TapeStretches,
    testing::Values(TapeStretch{"tape_ghost_beat_28", 28.0}, TapeStretch{"tape_ghost_beat_34", 34.0},
                    TapeStretch{"tape_ghost_beat_39_5", 39.5}, TapeStretch{"tape_colour_lost_beat_345_2", 345.2},
                    TapeStretch{"tape_tracking_lost_beat_348", 348.0}, TapeStretch{"tape_snow_rising_beat_352", 352.0},
                    TapeStretch{"tape_snow_beat_354_2", 354.2}, TapeStretch{"tape_stop_beat_356", 356.0},
                    TapeStretch{"tape_eject_beat_358", 358.0}, TapeStretch{"tape_dark_beat_359", 359.0}),
    [](const testing::TestParamInfo<TapeStretch>& info) { return std::string(info.param.name); });
