// The real executable under the X server the tests run in, with dummy audio, driven like a viewer.
#include <csignal>

#include <gtest/gtest.h>

#include "app/frame_loop.hpp"
#include "support/process.hpp"

namespace {

const std::string title = "ZUNO-VESK-12";

// The wait is checked with EXPECT because gtest's ASSERT macros return without a value and cannot
// be used in a function that returns one. A missing window therefore marks the test failed, but
// the intro still goes back to the caller, which waits for its exit.
RunningIntro start_and_wait_for_window() {
    RunningIntro intro = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR);
    EXPECT_TRUE(wait_for_window(title, 20000)) << "no window appeared";
    return intro;
}

// A newline ends a line rather than starting another, so "a\n[]\n" gives two entries, not three.
// Empty lines in between are kept, and a last line without a newline still counts.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

TEST(EndToEnd, SpaceThenEscapePrintsTheFarewellAndOneBeat) {
    RunningIntro intro = start_and_wait_for_window();
    // Space has to come before Escape: the beat must be recorded before the run ends.
    EXPECT_EQ(run_command("xdotool key space"), 0);
    EXPECT_EQ(run_command("xdotool key Escape"), 0);
    const IntroExit result = wait_intro(intro, 20000);
    ASSERT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0], zuno_end_caption);
    // One recorded beat: a small positive number, written in its shortest form.
    ASSERT_GE(lines[1].size(), 3u);
    EXPECT_EQ(lines[1].front(), '[');
    EXPECT_EQ(lines[1].back(), ']');
    EXPECT_EQ(lines[1].find(','), std::string::npos) << lines[1];
    // The brackets are cut off before parsing: "[1.5]" has five characters, so substr(1, 3) leaves
    // "1.5". The bound of -0.2 leaves room for -0.1, the beat recorded when Space arrives before
    // any frame.
    const double beat = std::stod(lines[1].substr(1, lines[1].size() - 2));
    EXPECT_GT(beat, -0.2);
    EXPECT_LT(beat, 30.0);
    EXPECT_EQ(result.err.find("zuno-vesk-12:"), std::string::npos) << result.err;
}

TEST(EndToEnd, TerminateSignalAndWindowCloseEndLikeEscape) {
    for (const char* how : {"SIGTERM", "close"}) {
        SCOPED_TRACE(how);
        RunningIntro intro = start_and_wait_for_window();
        if (std::string(how) == "SIGTERM")
            ::kill(intro.pid, SIGTERM);
        else
            EXPECT_TRUE(close_window(title));
        const IntroExit result = wait_intro(intro, 20000);
        ASSERT_FALSE(result.timed_out);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        // No Space was pressed, so the list of beats prints empty.
        EXPECT_EQ(result.out, std::string(zuno_end_caption) + "\n[]\n");
    }
}
