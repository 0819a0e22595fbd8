// zuno-capture's command line, its encoder settings, its PNG writing and its shrinking.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/beat_clock.hpp"
#include "capture_options.hpp"
#include "core/gl.hpp"
#include "geometry/logo.hpp"
#include "offline_run.hpp"
#include "support/files.hpp"
#include "support/harness.hpp"

namespace {

// Checks the path from command line to encoder and the image steps beside it. parse_capture_args
// fills a CaptureOptions or explains its refusal, video_settings turns those options into encoder
// settings, and encoder_lookahead fits these to the frame size. encoder_threads needs only the
// frame size and the core count. The PNG and shrink tests work on tiny images built by hand, with
// pixel rows stored bottom first.
struct GoodArgs {
    std::vector<std::string> args;
    CaptureOutput output;
    std::string path;
    double from, to, still;
    int fps, shrink;
    // The members from here on have defaults, so a row in the table names them only when it
    // expects something else; a row that sets a later one must spell out those before it.
    Quality quality = Quality::standard;
    bool party = false;
    int encoder_timeout_s = 60;
    int display_rate = 60;
};

TEST(CaptureArgs, AcceptedCommandLines) {
    // An option that is not given must come back as its default: beats -0.1 to 360, 60 fps, shrink
    // 1, and a still beat of 0 when no still is asked for. The rows also vary the order of the
    // options, and they pass negative beats such as -0.05, which must be read as values and not as
    // option names.
    const GoodArgs cases[] = {
        {{"--mp4", "out.mp4"}, CaptureOutput::mp4, "out.mp4", -0.1, 360.0, 0.0, 60, 1},
        {{"--frames", "dir", "--from", "57", "--to", "60.5", "--fps", "50"}, CaptureOutput::frames, "dir", 57.0, 60.5, 0.0, 50, 1},
        {{"--fps", "30", "--from", "-0.1", "--mp4", "a.mp4", "--shrink", "4"}, CaptureOutput::mp4, "a.mp4", -0.1, 360.0, 0.0, 30, 4},
        {{"--out", "s.png", "--still", "217.25"}, CaptureOutput::still, "s.png", -0.1, 360.0, 217.25, 60, 1},
        {{"--still", "-0.05", "--out", "t.png", "--shrink", "16", "--display-rate", "240"}, CaptureOutput::still, "t.png", -0.1, 360.0, -0.05, 60, 16, Quality::standard, false, 60, 240},
        // Frames on exact half beats: a 50 Hz display, captured at its own rate.
        {{"--frames", "d", "--fps", "50", "--display-rate", "50"}, CaptureOutput::frames, "d", -0.1, 360.0, 0.0, 50, 1, Quality::standard, false, 60, 50},
        {{"--mp4", "q.mp4", "--quality", "draft"}, CaptureOutput::mp4, "q.mp4", -0.1, 360.0, 0.0, 60, 1, Quality::draft},
        {{"--quality", "high", "--mp4", "q.mp4", "--encoder-timeout", "5"}, CaptureOutput::mp4, "q.mp4", -0.1, 360.0, 0.0, 60, 1, Quality::high, false, 5},
        // The party preset is 30 fps; naming that rate again is fine.
        {{"--mp4", "p.mp4", "--party"}, CaptureOutput::mp4, "p.mp4", -0.1, 360.0, 0.0, 30, 1, Quality::standard, true},
        {{"--mp4", "p.mp4", "--party", "--fps", "30", "--shrink", "2"}, CaptureOutput::mp4, "p.mp4", -0.1, 360.0, 0.0, 30, 2, Quality::standard, true},
    };
    for (const GoodArgs& c : cases) {
        // The label uses the first two arguments, so each row needs at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // Fresh for each row, so a value set by one command line cannot pass for the default of
        // the next.
        CaptureOptions o;
        std::string error;
        ASSERT_TRUE(parse_capture_args(c.args, o, error)) << error;
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(o.path, c.path);
        EXPECT_EQ(o.from_beat, c.from);
        EXPECT_EQ(o.to_beat, c.to);
        EXPECT_EQ(o.still_beat, c.still);
        EXPECT_EQ(o.fps, c.fps);
        EXPECT_EQ(o.shrink, c.shrink);
        EXPECT_EQ(o.quality, c.quality);
        EXPECT_EQ(o.party, c.party);
        EXPECT_EQ(o.encoder_timeout_s, c.encoder_timeout_s);
        EXPECT_EQ(o.display_rate, c.display_rate);
        EXPECT_FALSE(o.help);
    }

    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse_capture_args({"--mp4", "x.mp4", "--help"}, o, error));
    EXPECT_TRUE(o.help);
    // Asking for the version is accepted with no output named, although an empty command line is
    // refused with "nothing to write".
    ASSERT_TRUE(parse_capture_args({"--version"}, o, error));
    EXPECT_TRUE(o.version);
}

TEST(CaptureArgs, RejectedCommandLinesSayWhy) {
    // Each row pairs a command line with a fragment of the expected message. Many rows sit just
    // outside a limit: 0 and 17 for a shrink that may be 16, 241 for a display rate that may be
    // 240. The start must lie before beat 359.5, while the end may be as late as 360. "nan" needs
    // a row of its own because it compares false with both ends of a range, and the twenty-digit
    // rate does not fit a 64-bit integer.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "nothing to write"},
        {{"--fps", "60"}, "nothing to write"},
        {{"--mp4"}, "--mp4: 1 required"},
        {{"--mp4", ""}, "--mp4: needs a value"},
        {{"--mp4", "a.mp4", "--frames", "d"}, "only one of"},
        {{"--mp4", "a.mp4", "--fps", "0"}, "--fps: '0'"},
        {{"--mp4", "a.mp4", "--fps", "241"}, "--fps: '241'"},
        {{"--mp4", "a.mp4", "--fps", "29.97"}, "--fps: '29.97'"},
        {{"--mp4", "a.mp4", "--fps", "60x"}, "--fps: '60x'"},
        {{"--mp4", "a.mp4", "--shrink", "0"}, "--shrink: '0'"},
        {{"--mp4", "a.mp4", "--display-rate", "0"}, "--display-rate: '0' is not a whole number of refreshes"},
        {{"--mp4", "a.mp4", "--display-rate", "241"}, "--display-rate: '241'"},
        {{"--mp4", "a.mp4", "--display-rate", "59.94"}, "--display-rate: '59.94'"},
        {{"--still", "12", "--out", "s.png", "--fps", "50"}, "--fps does not apply to --still"},
        {{"--mp4", "a.mp4", "--from", "abc"}, "--from: 'abc' is not a beat number"},
        {{"--mp4", "a.mp4", "--from", "nan"}, "--from: 'nan' is not a beat number"},
        {{"--mp4", "a.mp4", "--from", "-0.2"}, "--from: beat outside"},
        {{"--mp4", "a.mp4", "--from", "359.5"}, "--from: beat outside"},
        {{"--mp4", "a.mp4", "--from", "60", "--to", "60"}, "--to must be later"},
        {{"--mp4", "a.mp4", "--to", "360.5"}, "--to: beat outside"},
        {{"--mp4", "a.mp4", "--to", "1e308"}, "--to: beat outside"},
        {{"--mp4", "a.mp4", "--shrink", "17"}, "--shrink: '17'"},
        {{"--mp4", "a.mp4", "--fps", "99999999999999999999"}, "--fps: '99999999999999999999'"},
        {{"--mp4", "a.mp4", "--out", "x.png"}, "--out names the PNG of --still"},
        {{"--still", "12"}, "--still needs --out"},
        {{"--still", "359.5", "--out", "s.png"}, "outside the sequence"},
        {{"--still", "12", "--out", "s.png", "--from", "3"}, "do not apply to --still"},
        {{"--mp4", "a.mp4", "--speed", "2"}, "not expected: --speed 2"},
        {{"out.mp4"}, "not expected: out.mp4"},
        {{"--mp4", "a.mp4", "--quality", "best"}, "--quality: 'best' is not a quality (draft, standard or high)"},
        {{"--mp4", "a.mp4", "--quality", ""}, "--quality: '' is not a quality"},
        {{"--mp4", "a.mp4", "--party", "--quality", "high"}, "--party sets its own quality"},
        {{"--mp4", "a.mp4", "--party", "--fps", "60"}, "--party is 30 frames per second; leave out --fps 60"},
        {{"--mp4", "a.mp4", "--encoder-timeout", "0"}, "--encoder-timeout: '0'"},
        {{"--mp4", "a.mp4", "--encoder-timeout", "3601"}, "--encoder-timeout: '3601'"},
        {{"--frames", "d", "--quality", "draft"}, "apply to --mp4 only"},
        {{"--still", "3", "--out", "s.png", "--party"}, "apply to --mp4 only"},
        {{"--frames", "d", "--encoder-timeout", "5"}, "apply to --mp4 only"},
    };
    for (const auto& [args, message] : cases) {
        CaptureOptions o;
        std::string error;
        EXPECT_FALSE(parse_capture_args(args, o, error)) << message;
        EXPECT_NE(error.find(message), std::string::npos) << "got: " << error;
    }
}

// Each choice asks the encoder for what it promises: the party preset for the usual party video
// rules (Main profile, level 4.1 or lower, at least 6 Mb/s, AAC at 128 kb/s or more), the
// qualities for constant quality, better as they go up.
TEST(CaptureArgs, QualityChoicesAndThePartyPresetAskForWhatTheyPromise) {
    // The same options object goes through every parse in this test, so each parse has to start
    // from the defaults: a party flag left over from this first one would give the draft settings
    // a bit rate and fail the check below.
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse_capture_args({"--mp4", "p.mp4", "--party"}, o, error)) << error;
    const VideoSettings party = video_settings(o);
    EXPECT_EQ(o.fps, party_fps);
    EXPECT_STREQ(party.profile, "main");
    // The level and the bit rate are C strings that may be null, and atof must not be given a null
    // pointer, so these checks stop the test.
    ASSERT_NE(party.level, nullptr);
    EXPECT_LE(std::atof(party.level), 4.1);
    ASSERT_NE(party.bit_rate, nullptr);
    EXPECT_GE(std::atof(party.bit_rate), 6.0) << party.bit_rate;  // in Mb/s, "8M"
    EXPECT_EQ(party.crf, 0) << "a bit rate, not constant quality";
    // atoi reads only the leading digits, so a unit after the number does no harm.
    EXPECT_GE(std::atoi(party.audio_rate), 128);

    // A lower CRF means better quality in x264. 52 is one above the top of its 8-bit scale, so the
    // first quality in the loop has a limit it can meet.
    int last_crf = 52;
    int last_audio = 0;
    for (const char* quality : {"draft", "standard", "high"}) {
        ASSERT_TRUE(parse_capture_args({"--mp4", "q.mp4", "--quality", quality}, o, error)) << error;
        const VideoSettings v = video_settings(o);
        EXPECT_EQ(v.bit_rate, nullptr) << quality;
        EXPECT_LT(v.crf, last_crf) << quality << ": not better than the one below";
        EXPECT_GT(v.crf, 0) << quality;
        // The audio rate may stay equal from one quality to the next but must not drop, nor go
        // below 128.
        EXPECT_GE(std::atoi(v.audio_rate), std::max(last_audio, 128)) << quality;
        last_crf = v.crf;
        last_audio = std::atoi(v.audio_rate);
    }
    ASSERT_TRUE(parse_capture_args({"--mp4", "q.mp4"}, o, error));
    EXPECT_EQ(video_settings(o).crf, 23) << "the default is standard";
}

// x264's look-ahead, which it keeps in memory, follows the frame size: 10 frames at 1080p, more
// for smaller frames, never more than the preset's own.
TEST(CaptureArgs, EncoderLookAheadFollowsTheFrameSize) {
    struct Case {
        Quality quality;
        int width, height;
        int lookahead;
    };
    // The expected numbers keep frames times pixels near that of 10 frames at 1080p. 1280x720 has
    // 2.25 times fewer pixels, so 22.5 is cut to 22. 480x270 would allow 160, but the high quality
    // stops at 50, and draft stays at 10 even at 960x540. An unknown size of 0x0 gives the
    // preset's own 40 and must not divide by zero.
    const Case cases[] = {
        {Quality::standard, 1920, 1080, 10}, {Quality::standard, 960, 540, 40}, {Quality::standard, 1280, 720, 22},
        {Quality::draft, 960, 540, 10},      {Quality::high, 480, 270, 50},     {Quality::high, 1920, 1080, 10},
        {Quality::standard, 0, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CaptureOptions o;
        o.quality = c.quality;
        EXPECT_EQ(encoder_lookahead(video_settings(o), c.width, c.height), c.lookahead);
    }
    CaptureOptions party;
    party.party = true;
    EXPECT_EQ(encoder_lookahead(video_settings(party), 1920, 1080), 10);
}

// x264's frame threads, each holding frames in memory, follow the frame size too: six at 1080p,
// more for smaller frames, never more than x264's own 1.5 a core, and always at least one. Its
// look-ahead threads stay at x264's own for the cores, one for six of its frame threads.
TEST(CaptureArgs, EncoderThreadsFollowTheFrameSizeAndTheCores) {
    struct Case {
        int width, height, cores;
        int frame, lookahead;
    };
    // On 15 cores x264's own count is 22 frame threads; 1280x720 allows 6 x 2.25 = 13.5, cut to
    // 13, while 960x540 allows 24 and so keeps the 22. The look-ahead count comes from the number
    // before the size limit: 64 cores give 96 / 6 = 16, although only 24 frame threads run. Zero
    // cores still give one of each, and a size of 0x0 sets no limit.
    const Case cases[] = {
        {1920, 1080, 15, 6, 3}, {1920, 1080, 2, 3, 1},   {1920, 1080, 1, 1, 1},  {960, 540, 15, 22, 3},
        {960, 540, 64, 24, 16}, {480, 270, 4, 6, 1},     {1280, 720, 15, 13, 3}, {1920, 1080, 0, 1, 1},
        {0, 0, 8, 12, 2},       {1920, 1080, 32, 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " on " + std::to_string(c.cores));
        const EncoderThreads threads = encoder_threads(c.width, c.height, c.cores);
        EXPECT_EQ(threads.frame, c.frame);
        EXPECT_EQ(threads.lookahead, c.lookahead);
    }
}

// A PNG is written whole or the write fails with the reason: a full device, a pipe that nobody
// reads (refused at once, not waited on) and a directory all fail; a plain file reads back.
TEST(WritePng, SucceedsOnlyWhenTheFileIsWrittenWhole) {
    RgbaImage image{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0)};
    // Only one corner is coloured and opaque, so an image that comes back upside down, mirrored or
    // without its alpha cannot equal the original.
    image.pixels[0] = 255;  // bottom-left red
    image.pixels[3] = 255;

    const std::string dir = make_temp_dir("zuno-write-png").string();
    const std::string fifo = dir + "/pipe.png";
    // Opening a pipe for writing normally blocks until a reader arrives, which would hang this
    // test. A non-blocking open fails at once with ENXIO, whose text is the "No such device or
    // address" expected below.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // /dev/full opens without trouble and refuses only the data. For an image this small a
    // buffered write may not meet that error until the flush or close, so the result of those
    // counts too.
    const std::pair<std::string, const char*> failing[] = {
        {"/dev/full", "No space left on device"},
        {fifo, "No such device or address"},
        {dir, "Is a directory"},
        {dir + "/missing/x.png", "No such file or directory"},
    };
    for (const auto& [path, reason] : failing) {
        // The returned text is the reason for the failure; an empty string means success, as the
        // good path below shows.
        EXPECT_NE(write_png(image, path).find(reason), std::string::npos) << path;
    }

    const std::string good = dir + "/ok.png";
    EXPECT_EQ(write_png(image, good), "");
    RgbaImage back;
    std::string error;
    ASSERT_TRUE(load_rgba_image(good.c_str(), back, error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, image.pixels);
    std::filesystem::remove_all(dir);
}

TEST(ShrinkImage, AveragesEachBlock) {
    // 4 x 2 pixels, bottom row first; shrink 2 gives 2 x 1.
    const std::vector<std::uint8_t> pixels = {
        0, 0, 0, 255,   10, 20, 30, 255,   100, 0, 0, 0,   101, 0, 0, 0,
        2, 4, 6, 255,   12, 24, 36, 255,   100, 0, 0, 0,   102, 0, 0, 1,
    };
    // The left block's red is (0 + 10 + 2 + 12) / 4 = 6. The right block shows rounding to
    // nearest: 403 / 4 = 100.75 becomes 101, and an alpha of 1 / 4 becomes 0. Colour is not
    // weighted by alpha, since the red of fully transparent pixels still counts.
    const RgbaImage out = shrink_image(RgbaImage{4, 2, pixels}, 2);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 1);
    const std::vector<std::uint8_t> expected = {6, 12, 18, 255, 101, 0, 0, 0};
    EXPECT_EQ(out.pixels, expected);
}

}  // namespace
