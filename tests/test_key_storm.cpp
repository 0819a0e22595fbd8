// The real executable under a burst of thousands of key events: it keeps running, counts every
// Space, takes every S once (held keys repeat, and repeats are ignored) and, pushed past the
// last beat by S, closes silently.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_loop.hpp"
#include "support/private_display.hpp"
#include "support/process.hpp"

namespace {

const std::string title = "ZUNO-VESK-12";

struct Burst {
    std::vector<std::string> groups;  // xdotool key names, space separated; one Space a group
    int spaces = 0;
    int skips = 0;  // S, with or without Shift
};

// Spaces with other keys and S presses mixed in at fixed strides; no key follows itself.
Burst make_burst(int length, int skip_stride) {
    const char* others[] = {"a", "Return", "Left", "F1", "ctrl+c", "Tab", "x", "1"};
    Burst burst;
    for (int i = 0; i < length; ++i) {
        std::string group = std::string("space ") + others[i % 8];
        ++burst.spaces;
        if (i % skip_stride == skip_stride - 1) {
            group += (burst.skips % 2 == 0) ? " s" : " shift+s";
            ++burst.skips;
        }
        burst.groups.push_back(group);
    }
    return burst;
}

// SDL takes a key's release for the X server's auto-repeat when a press of the same key with a
// time stamp under 2 ms later is already queued, whatever lies between them, and a busy X server
// stamps all the requests it reads at once with the same millisecond: so a Space that follows
// another by a millisecond or two is one held key to SDL, and counts once. The groups go with
// 1 ms between keys, and after each a round trip to the server (getmouselocation: every key sent
// before it has its time stamp) and 3 ms: each Space is stamped at least 3 ms after the release
// of the one before, which is still far quicker than any hand, about 150 Spaces a second.
std::string send_keys(const Burst& burst) {
    std::string command = "xdotool";
    for (const std::string& group : burst.groups) command += " key --delay 1 " + group + " getmouselocation sleep 0.003";
    return command + " > /dev/null";
}

std::vector<double> parse_beat_list(const std::string& line) {
    std::vector<double> beats;
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return beats;
    std::istringstream in(line.substr(1, line.size() - 2));
    std::string item;
    while (std::getline(in, item, ',')) beats.push_back(std::stod(item));
    return beats;
}

class KeyStorm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = start_private_display(); }
    static void TearDownTestSuite() { stop_private_display(display); }
    static PrivateDisplay display;
};
PrivateDisplay KeyStorm::display;

TEST_F(KeyStorm, EverySpaceLandsAndHeldKeysCountOnce) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const Burst burst = make_burst(700, 70);  // 700 Space, 700 others, 10 S: ~2900 key events
    const auto started = std::chrono::steady_clock::now();
    RunningIntro intro = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR);
    ASSERT_TRUE(wait_for_window(title, 20000)) << "no window appeared";
    EXPECT_EQ(run_command(send_keys(burst)), 0);
    // Held long enough for the X server's auto-repeat to send a stream of further presses.
    EXPECT_EQ(run_command("xdotool keydown s sleep 1 keyup s"), 0);
    EXPECT_EQ(run_command("xdotool keydown space sleep 1 keyup space"), 0);
    EXPECT_EQ(run_command("xdotool key Escape"), 0);
    const IntroExit result = wait_intro(intro, 30000);
    const double elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 0);
    const std::size_t newline = result.out.find('\n');
    ASSERT_NE(newline, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(0, newline), zuno_end_caption);
    ASSERT_EQ(result.out.back(), '\n');
    const std::string list = result.out.substr(newline + 1, result.out.size() - newline - 2);
    const std::vector<double> beats = parse_beat_list(list);

    ASSERT_EQ(beats.size(), static_cast<std::size_t>(burst.spaces + 1)) << "held Space counts once";
    for (std::size_t i = 1; i < beats.size(); ++i) ASSERT_LE(beats[i - 1], beats[i]) << "entry " << i;
    // The held Space came after every S: 11 jumps of 4 s each (6 2/3 beats), plus the time that
    // has passed since start-up at most. One S counted twice would add 6 2/3 beats; a held S
    // repeating for 1 s would add several more.
    const double skipped = (burst.skips + 1) * 4000.0 * 100.0 / 60000.0;
    EXPECT_GE(beats.back(), skipped - 0.1);
    EXPECT_LE(beats.back(), skipped - 0.1 + elapsed_s * 100.0 / 60.0);
    EXPECT_EQ(result.err.find("zuno-vesk-12:"), std::string::npos) << result.err;
}

TEST_F(KeyStorm, SkippingPastTheEndClosesSilently) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const Burst burst = make_burst(300, 5);  // 60 S: 400 beats ahead, past the last beat
    RunningIntro intro = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR);
    ASSERT_TRUE(wait_for_window(title, 20000)) << "no window appeared";
    // The intro may close half-way through the burst; xdotool's own status does not matter.
    run_command(send_keys(burst));
    const IntroExit result = wait_intro(intro, 30000);

    ASSERT_FALSE(result.timed_out) << "still running after " << burst.skips << " presses of S";
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

}  // namespace
