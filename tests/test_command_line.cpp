// The real executable's command line and its window on screens of several sizes, each test on
// its own X server: help and version, bad options, no display, full screen at the desktop's size
// with the picture scaled into it, a window, and Alt+Enter between the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "post/frame_targets.hpp"
#include "support/files.hpp"
#include "support/private_display.hpp"
#include "support/window_picture.hpp"
#include "support/process.hpp"

namespace {

const std::string title = "ZUNO-VESK-12";

int line_count(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// The intro's window as the X server has it: position on the screen and size.
using WindowBox = WindowShot;
WindowBox intro_window() { return grab_window(title, false); }

// Waits until the window has this size (it may be resized after it first shows).
WindowBox wait_for_size(int width, int height, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    WindowBox box = intro_window();
    while ((box.width != width || box.height != height) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        box = intro_window();
    }
    return box;
}

// Mean brightness of a horizontal strip of a window's pixels, from x0 to x1 at row y (top-down).
double strip_brightness(const WindowShot& shot, int x0, int x1, int y) {
    double sum = 0;
    for (int x = x0; x < x1; ++x) {
        const std::uint32_t p = shot.at(x, y);
        sum += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
    }
    return sum / (3.0 * (x1 - x0));
}

// Mean brightness of twenty rows across the picture's rectangle `r` (its top row `top`, top-down).
double picture_brightness(const WindowShot& shot, const ScreenRect& r, int top) {
    double lit = 0;
    for (int y = top; y < top + r.height; y += r.height / 20) lit += strip_brightness(shot, 0, shot.width, y);
    return lit / 20.0;
}

// The intro's window once its picture is lit (frames have landed), or as it last was.
WindowShot wait_for_lit_window(const ScreenRect& r, int top) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        WindowShot shot = grab_window(title);
        const bool whole = shot.found && shot.width >= r.x + r.width && shot.height >= top + r.height;
        if ((whole && picture_brightness(shot, r, top) > 10.0) || std::chrono::steady_clock::now() > deadline)
            return shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

struct ScreenSize {
    int width, height;
};

class CommandLine : public ::testing::Test {
protected:
    void start_screen(ScreenSize size) {
        display = start_private_display(std::to_string(size.width) + "x" + std::to_string(size.height) + "x24");
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        if (intro.pid > 0) wait_intro(intro, 1);
        stop_private_display(display);
    }
    IntroExit run(const std::vector<std::string>& args, std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"}) {
        RunningIntro started = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR, env, args);
        return wait_intro(started, 20000);
    }
    PrivateDisplay display;
    RunningIntro intro;
};

}  // namespace

// --help and --version answer on stdout and exit 0 with no window; bad command lines say one line
// and the usage hint on stderr and exit 2, also with no window.
TEST_F(CommandLine, HelpVersionAndBadOptionsEndAtOnceWithNoWindow) {
    start_screen({1920, 1080});
    MapWatch watch = watch_for_mapped_windows();

    const IntroExit help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: zuno-vesk-12 [OPTIONS]"), std::string::npos) << help.out;
    for (const char* option : {"--window", "--start", "--version", "Alt+Enter"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");

    // --help wins over whatever else the line holds.
    const IntroExit help_too = run({"--window", "--help"});
    EXPECT_EQ(help_too.status, 0);
    EXPECT_EQ(help_too.out, help.out);

    const IntroExit version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zuno-vesk-12 " ZUNO_VERSION "\n");
    EXPECT_EQ(version.err, "");

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    const Bad bad[] = {
        {{"--fullscreen"}, "zuno-vesk-12: The following argument was not expected: --fullscreen\n"},
        {{"data"}, "zuno-vesk-12: The following argument was not expected: data\n"},
        // In the order given, after the "--" that ends the options too.
        {{"--", "--start", "5"}, "zuno-vesk-12: The following arguments were not expected: -- --start 5\n"},
        {{"a", "b", "c"}, "zuno-vesk-12: The following arguments were not expected: a b c\n"},
        {{"--start", "1e-400"}, "zuno-vesk-12: --start: '1e-400' is not a beat number\n"},
        {{"--start", "12x"}, "zuno-vesk-12: --start: '12x' is not a beat number\n"},
        {{"--start"}, "--start"},
        {{"--start", "abc"}, "not a beat number"},
        {{"--start", "360"}, "outside the sequence"},
        {{"--start", "-1"}, "outside the sequence"},
        {{"--start", "inf"}, "not a beat number"},
        {{"--start", "10", "--start", "20"}, "--start"},
        {{"--window", "960"}, "not a size"},
        {{"--window", "960x540x2"}, "not a size"},
        {{"--window", "100x100"}, "outside"},
        {{"--window", "99999x540"}, "outside"},
    };
    for (const Bad& b : bad) {
        std::string joined;
        for (const std::string& a : b.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const IntroExit result = run(b.args);
        ASSERT_FALSE(result.timed_out);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(line_count(result.err), 2) << result.err;
        EXPECT_EQ(result.err.rfind("zuno-vesk-12: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(b.says), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("\nRun with --help for more information.\n"), std::string::npos) << result.err;
        if (std::string(b.says).starts_with("zuno-vesk-12: ")) {  // the whole first line
            EXPECT_EQ(result.err, std::string(b.says) + "Run with --help for more information.\n");
        }
    }
    EXPECT_FALSE(window_was_mapped(watch)) << "a window was shown";
}

// No display and no driver asked for: one line, status 1, and the audio device is never opened
// (SDL's disk driver would have made the file).
TEST_F(CommandLine, NoDisplayIsAnErrorBeforeTheMusic) {
    const std::filesystem::path dir = make_temp_dir("zuno-no-display");
    const std::string audio_file = (dir / "audio.raw").string();
    const IntroExit result =
        run({}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio_file});
    const bool audio_opened = std::filesystem::exists(audio_file);
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "zuno-vesk-12: no display found; run it on a desktop (X11 or Wayland), or set DISPLAY to the X display "
              "to use\n");
    EXPECT_FALSE(audio_opened) << "the music had started";
}

// With no options the window covers the whole screen, whatever its size, and the picture fills
// its 16:9 part: bars above and below on a 5:4 screen, none on a 16:9 one.
TEST_F(CommandLine, FullScreenCoversScreensOfEverySizeWithThePictureScaled) {
    for (const ScreenSize screen : {ScreenSize{1366, 768}, ScreenSize{1280, 1024}, ScreenSize{2560, 1440}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        start_screen(screen);
        // Past the title cards' cut, so that the picture has bright parts near its edges.
        intro = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"}, {"--start", "150"});
        ASSERT_TRUE(wait_for_window(title, 20000));
        const WindowBox box = wait_for_size(screen.width, screen.height, 5000);
        EXPECT_EQ(box.x, 0);
        EXPECT_EQ(box.y, 0);
        EXPECT_EQ(box.width, screen.width);
        EXPECT_EQ(box.height, screen.height);

        // The window covers the screen: its pixels are the screen's. Looked at once the picture
        // is lit, that is once frames have landed.
        const ScreenRect r = picture_rect(screen.width, screen.height);
        const int top = screen.height - (r.y + r.height);  // the picture's top row, counted top-down
        const WindowShot shot = wait_for_lit_window(r, top);
        ASSERT_TRUE(shot.found);
        ASSERT_EQ(shot.width, screen.width);
        ASSERT_EQ(shot.height, screen.height);
        for (int y = 0; y < top; y += 7) EXPECT_EQ(strip_brightness(shot, 0, screen.width, y), 0.0) << "bar row " << y;
        for (int y = top + r.height; y < screen.height; y += 7)
            EXPECT_EQ(strip_brightness(shot, 0, screen.width, y), 0.0) << "bar row " << y;
        // The landscape's sky band and floor both show, at the picture's full width.
        EXPECT_GT(picture_brightness(shot, r, top), 10.0) << "the picture is missing";
        auto columns = [&](int x0, int x1) {
            double sum = 0;
            for (int y = top; y < top + r.height; y += 3) sum += strip_brightness(shot, x0, x1, y);
            return sum / ((r.height + 2) / 3);
        };
        EXPECT_GT(columns(r.x, r.x + 40), 10.0) << "the picture's left edge";
        EXPECT_GT(columns(r.x + r.width - 40, r.x + r.width), 10.0) << "the picture's right edge";

        run_command("xdotool key Escape");
        const IntroExit result = wait_intro(intro, 20000);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.rfind("ZUNO-VESK-12 @ VOR2019 - Thanks for watching!\n", 0), 0u) << result.out;
        stop_private_display(display);
    }
}

// --window gives a window of the asked size (1280x720 without one); Alt+Enter makes it cover the
// screen and brings it back to its size.
TEST_F(CommandLine, WindowOptionAndAltEnterSwitchBetweenWindowAndFullScreen) {
    start_screen({1920, 1080});
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    for (const Case& c : {Case{{"--window"}, 1280, 720}, Case{{"--window", "960x540", "--start", "100"}, 960, 540}}) {
        SCOPED_TRACE(c.args.size());
        intro = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"}, c.args);
        ASSERT_TRUE(wait_for_window(title, 20000));
        WindowBox box = wait_for_size(c.width, c.height, 5000);
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);

        EXPECT_EQ(run_command("xdotool key alt+Return"), 0);
        box = wait_for_size(1920, 1080, 10000);
        EXPECT_EQ(box.width, 1920);
        EXPECT_EQ(box.height, 1080);
        EXPECT_EQ(box.x, 0);
        EXPECT_EQ(box.y, 0);

        EXPECT_EQ(run_command("xdotool key alt+Return"), 0);
        box = wait_for_size(c.width, c.height, 10000);
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);

        run_command("xdotool key Escape");
        const IntroExit result = wait_intro(intro, 20000);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "ZUNO-VESK-12 @ VOR2019 - Thanks for watching!\n[]\n") << "Alt+Enter is no Space";
    }
}

// Alt+Enter back from full screen gives the window the size the user had made it, not the size
// it started with, and the picture fills that size.
TEST_F(CommandLine, AltEnterTwiceRestoresTheSizeTheUserGaveTheWindow) {
    start_screen({1920, 1080});
    struct Case {
        std::vector<std::string> args;
        int width, height;  // the user's size
    };
    for (const Case& c : {Case{{"--window", "--start", "60"}, 1000, 900},
                          Case{{"--window", "960x540", "--start", "60"}, 1600, 700}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        intro = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"}, c.args);
        ASSERT_TRUE(wait_for_window(title, 20000));
        EXPECT_EQ(run_command("xdotool search --name '^ZUNO-VESK-12$' windowsize " + std::to_string(c.width) + " " +
                              std::to_string(c.height)),
                  0);
        WindowBox box = wait_for_size(c.width, c.height, 10000);
        ASSERT_EQ(box.width, c.width);
        ASSERT_EQ(box.height, c.height);

        EXPECT_EQ(run_command("xdotool key alt+Return"), 0);
        box = wait_for_size(1920, 1080, 10000);
        EXPECT_EQ(box.width, 1920);
        EXPECT_EQ(box.height, 1080);
        EXPECT_EQ(run_command("xdotool key alt+Return"), 0);
        box = wait_for_size(c.width, c.height, 10000);
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
        std::string why;
        EXPECT_TRUE(wait_for_fitting_picture(why)) << why;

        run_command("xdotool key Escape");
        const IntroExit result = wait_intro(intro, 20000);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "ZUNO-VESK-12 @ VOR2019 - Thanks for watching!\n[]\n");
    }
}

// On a screen of exactly twice the picture's size (and on a taller one, with bars) every picture
// pixel is a sharp 2x2 block of screen pixels: the blocks are uniform, while the picture (text,
// lines, the tape's noise) differs from block to block. A smooth filter mixes neighbours.
TEST_F(CommandLine, WholeNumberScaleShowsSharpPixelBlocks) {
    for (const ScreenSize screen : {ScreenSize{3840, 2160}, ScreenSize{3840, 2400}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        start_screen(screen);
        intro = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"}, {"--start", "150"});
        ASSERT_TRUE(wait_for_window(title, 20000));
        ASSERT_EQ(wait_for_size(screen.width, screen.height, 10000).width, screen.width);
        std::string why;
        ASSERT_TRUE(wait_for_fitting_picture(why)) << why;
        const WindowShot shot = grab_window(title);
        ASSERT_TRUE(shot.found);
        const ScreenRect r = picture_rect(shot.width, shot.height);
        ASSERT_EQ(r.width, 3840);
        const int top = shot.height - (r.y + r.height);
        long blocks = 0, mixed = 0, unlike_neighbour = 0;
        for (int y = top; y + 1 < top + r.height; y += 2) {
            for (int x = r.x; x + 3 < r.x + r.width; x += 2) {
                const std::uint32_t p = shot.at(x, y);
                ++blocks;
                mixed += shot.at(x + 1, y) != p || shot.at(x, y + 1) != p || shot.at(x + 1, y + 1) != p;
                unlike_neighbour += shot.at(x + 2, y) != p;
            }
        }
        EXPECT_EQ(mixed, 0) << "of " << blocks << " blocks";
        EXPECT_GT(unlike_neighbour, blocks / 10) << "too little detail to tell";

        run_command("xdotool key Escape");
        const IntroExit result = wait_intro(intro, 20000);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 0);
        stop_private_display(display);
    }
}

namespace {

// The soundtrack decoded as the intro's mixer plays it: signed 16-bit stereo at 44.1 kHz.
std::vector<std::int16_t> decoded_track() {
    std::vector<std::int16_t> samples;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_AUDIO) != 0) return samples;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
        if (Mix_Chunk* chunk = Mix_LoadWAV((std::string(ZUNO_SOURCE_DIR) + "/data/sunrise.mp3").c_str())) {
            const auto* data = reinterpret_cast<const std::int16_t*>(chunk->abuf);
            samples.assign(data, data + chunk->alen / sizeof(std::int16_t));
            Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
    }
    SDL_Quit();
    return samples;
}

}  // namespace

// --start 100: what the sound device receives first, once the music starts, is the track from
// 60.0 s (beat 100 at 0.6 s a beat), found by matching the output against the decoded file.
// SDL's disk driver writes the device's output to a file.
TEST_F(CommandLine, StartSeeksTheMusicToTheSameBeat) {
    start_screen({1920, 1080});
    const std::vector<std::int16_t> track = decoded_track();
    ASSERT_GT(track.size(), 2u * 44100u * 70u) << "the soundtrack did not decode";

    const std::filesystem::path dir = make_temp_dir("zuno-start-audio");
    const std::string audio_file = (dir / "audio.raw").string();
    intro = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio_file},
                        {"--start", "100"});
    ASSERT_TRUE(wait_for_window(title, 30000));
    // Two seconds of the device's output (16-bit stereo at 44.1 kHz), which the driver writes as it plays.
    EXPECT_TRUE(wait_for_file_size(audio_file, 2u * 44100u * 4u, 60000)) << "the sound device wrote too little";
    run_command("xdotool key Escape");
    const IntroExit result = wait_intro(intro, 20000);
    std::vector<std::int16_t> out;
    {
        const std::string bytes = read_bytes(audio_file);
        out.resize(bytes.size() / sizeof(std::int16_t));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(std::int16_t));
    }
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);

    // Left channel only; the device is silent until the music starts.
    std::size_t first = 0;
    while (first < out.size() && std::abs(out[first]) < 64) first += 2;
    constexpr long rate = 44100;
    const long window = rate / 4, lead = rate / 5;  // compare 0.25 s, from 0.2 s after the start
    ASSERT_GE(static_cast<long>(out.size() / 2) - static_cast<long>(first / 2), lead + window)
        << "too little music was played";
    const long expected = 60 * rate;  // beat 100 of the track, in frames
    long best = -1;
    double best_error = 1e300;
    for (long offset = -rate / 2; offset <= rate / 2; ++offset) {
        double error = 0;
        const long at = expected + offset + lead;
        for (long i = 0; i < window && error < best_error; ++i) {
            const double d = double(out[first + 2 * (lead + i)]) - double(track[2 * (at + i)]);
            error += d * d;
        }
        if (error < best_error) {
            best_error = error;
            best = offset;
        }
    }
    double energy = 0;
    for (long i = 0; i < window; ++i) energy += double(out[first + 2 * (lead + i)]) * out[first + 2 * (lead + i)];
    EXPECT_LT(best_error, 0.01 * energy) << "no part of the track near 60 s matches the output";
    EXPECT_LE(std::abs(best), rate / 100) << "the music started " << double(best) / rate << " s away from 60.0 s";
}
