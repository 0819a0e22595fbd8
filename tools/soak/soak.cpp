// Runs the whole sequence, frame by frame, on the intro's fake 60 fps clock (frame n at
// n * 1000 / 60 ms: set_fake_clock) through the intro's own start-up and frame step, swapping each frame, until
// the sequence ends by itself. Samples the resident memory every second of the clock and says
// whether it stayed flat after the first minute: the mean of the last minute against the mean
// of the second one, so that an allocator's ups and downs (AddressSanitizer's quarantine swings
// by tens of MB) do not count, while a leak of even 1 KB a frame (9 MB a run) does.
// Meant for a sanitizer build; see README.md.
//
//   zuno-soak [frames]     frames: stop after this many (default: run to the end)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/fast_forward.hpp"
#include "app/frame_loop.hpp"
#include "app/startup.hpp"

namespace {

constexpr int fps = 60;
constexpr int first_minute = 60 * fps;
constexpr double flat_tolerance_mb = 4.0;  // allocator slack, not growth
constexpr std::size_t samples_per_minute = 60;

double resident_mb() {
    long total = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0.0;
    if (std::fscanf(f, "%ld %ld", &total, &resident) != 2) resident = 0;
    std::fclose(f);
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

double mean(const std::vector<double>& values, std::size_t from, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + count; ++i) sum += values[i];
    return sum / static_cast<double>(count);
}

int main(int argc, char** argv) {
    const long frame_limit = argc > 1 ? std::atol(argv[1]) : -1;
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    set_program_name("zuno-soak");

    AppContext app;
    LoopState state;
    Assets assets;
    if (std::string error = start_up(app, state, assets); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        shut_down(app, assets);
        return 1;
    }
    const double at_start = resident_mb();
    double at_minute = 0.0, peak_after_minute = 0.0, low_after_minute = 1e12, last_beat = 0.0;
    std::vector<double> samples;  // one per second of the clock
    const std::uint32_t started = SDL_GetTicks();
    long frame = 0;
    bool ended = false;
    for (; frame_limit < 0 || frame < frame_limit; ++frame) {
        // Nobody presses keys here; the queue is emptied so that it cannot grow.
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        const std::uint32_t ticks = set_fake_clock(state, frame_millis(frame, fps));
        if (run_frame(state, assets, ticks, {}) == FrameOutcome::sequence_end) {
            ended = true;
            break;
        }
        SDL_GL_SwapWindow(app.window);
        last_beat = state.beat.current_beat;
        if (frame % fps != 0) continue;
        const double mb = resident_mb();
        samples.push_back(mb);
        if (frame == first_minute) at_minute = mb;
        if (frame >= first_minute) {
            peak_after_minute = std::max(peak_after_minute, mb);
            low_after_minute = std::min(low_after_minute, mb);
        }
        if (frame % (10 * fps) == 0) {
            std::printf("frame %6ld  beat %7.2f  resident %8.1f MB  wall %6.1f s\n", frame, last_beat, mb,
                        (SDL_GetTicks() - started) / 1000.0);
            std::fflush(stdout);
        }
    }
    const double at_end = resident_mb();
    shut_down(app, assets);

    std::printf("frames run: %ld (%s)\n", frame, ended ? "the sequence ended by itself" : "stopped at the limit");
    std::printf("last beat drawn: %.2f\n", last_beat);
    std::printf("resident: %.1f MB after start-up", at_start);
    if (frame > first_minute) {
        std::printf(", %.1f MB after the first minute, peak %.1f MB and low %.1f MB after it, %.1f MB at the end\n",
                    at_minute, peak_after_minute, low_after_minute, at_end);
    } else {
        std::printf(", %.1f MB at the end\n", at_end);
    }
    if (samples.size() >= 3 * samples_per_minute) {
        const double second = mean(samples, samples_per_minute, samples_per_minute);
        const double last = mean(samples, samples.size() - samples_per_minute, samples_per_minute);
        const bool flat = last - second <= flat_tolerance_mb;
        std::printf("mean resident: %.1f MB in the second minute, %.1f MB in the last: %s (growth %.1f MB, "
                    "tolerance %.1f MB)\n",
                    second, last, flat ? "flat" : "GROWING", last - second, flat_tolerance_mb);
        if (!flat) return 3;
    }
    return ended || frame_limit >= 0 ? 0 : 2;
}
