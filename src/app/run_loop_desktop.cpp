// The desktop's frame loop: the program loops by itself, paced by its own wait, with the watchdog
// beside it. The browser's is in platform_web.cpp.
#include "app/run_loop.hpp"

#include <iostream>
#include <string>

#include "app/watchdog.hpp"
#include "core/report.hpp"

int run_loop(AppContext& app, LoopState& state, Assets& assets) {
    if (std::string error = start_watchdog(app.window, farewell_text(state)); !error.empty()) {
        shut_down(app, assets);
        std::cerr << error_line(failure("watchdog thread", error)) << std::endl;
        return 1;
    }
    LoopRun run;
    run.taps = state.mus_beat_sync.size();
    for (;;) {
        wait_for_frame_start(run.pacer);
        if (const std::optional<int> status = run_loop_once(app, state, assets, run)) return *status;
    }
}
