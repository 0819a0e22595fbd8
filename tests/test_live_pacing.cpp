// The live intro's pace, timed from its own frames: under a virtual X server, which has no
// vertical sync, the loop still takes at most 60 steps a second.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_pacing.hpp"
#include "support/files.hpp"
#include "support/process.hpp"

namespace {

struct FrameTime {
    double start_ms, shown_ms;
};

std::vector<FrameTime> read_frame_times(const std::filesystem::path& path) {
    std::vector<FrameTime> frames;
    std::ifstream in(path);
    long long start = 0, shown = 0;
    while (in >> start >> shown) frames.push_back({start / 1e6, shown / 1e6});
    return frames;
}

}  // namespace

TEST(LivePacing, FramesStartASixtiethOfASecondApartAndHoldSixtyASecondWhereTheMachineCan) {
    const std::filesystem::path dir = make_temp_dir("zuno-pacing");
    const std::filesystem::path times = dir / "frames";
    Launch launch;
    launch.executable = ZUNO_EXECUTABLE;
    launch.working_dir = ZUNO_SOURCE_DIR;
    launch.extra_env = {"SDL_AUDIODRIVER=dummy", "LD_PRELOAD=" ZUNO_FRAME_TIMES_LIBRARY, "ZUNO_FRAME_TIMES=" + times.string()};
    launch.args = {"--start", "100"};  // the landscape, the scrollers moving every frame
    RunningIntro intro = start_intro(launch);

    // Runs until 12 s of frames are timed, however slowly the machine draws them.
    constexpr double wanted_ms = 12000.0;
    std::vector<FrameTime> frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        frames = read_frame_times(times);
        if (frames.size() > 2 && frames.back().start_ms - frames.front().start_ms >= wanted_ms) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    kill(intro.pid, SIGTERM);
    const IntroExit result = wait_intro(intro, 30000);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_GT(frames.size(), 2u);
    ASSERT_GE(frames.back().start_ms - frames.front().start_ms, wanted_ms) << "too few frames timed";

    // No frame starts sooner than 1/60 s after the one before, less 1 ms for the clocks' rounding.
    for (std::size_t k = 1; k < frames.size(); ++k)
        ASSERT_GE(frames[k].start_ms - frames[k - 1].start_ms, paced_frame_ms - 1.0) << "frame " << k;

    // Over 10 s stretches in which nine frames of ten were drawn and shown well inside 1/60 s,
    // the frames that could have come sooner are 1/60 s apart on average: 59 to 61 a second.
    // A frame that took longer is one step however long it took (2 cores, a busy machine), and
    // the pacer does not make up for it with shorter ones (the shortest interval, above).
    int stretches = 0;
    for (std::size_t first = 0; first < frames.size();) {
        std::size_t end = first;
        while (end < frames.size() && frames[end].start_ms < frames[first].start_ms + 10000.0) ++end;
        if (end == frames.size()) break;
        double paced_ms = 0.0;
        int paced = 0;
        for (std::size_t k = first; k < end; ++k) {
            if (frames[k].shown_ms - frames[k].start_ms >= paced_frame_ms - 4.0) continue;
            paced_ms += frames[k + 1].start_ms - frames[k].start_ms;
            ++paced;
        }
        if (paced >= 0.9 * static_cast<double>(end - first)) {
            ++stretches;
            const double rate = paced * 1000.0 / paced_ms;
            EXPECT_GE(rate, 59.0) << "from frame " << first;
            EXPECT_LE(rate, 61.0) << "from frame " << first;
        }
        first = end;
    }
    std::cout << frames.size() << " frames timed; " << stretches << " stretches of 10 s where the machine could draw 60 a second\n";
}
