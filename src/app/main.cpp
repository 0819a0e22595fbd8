#include <iostream>

#include "app/command_line.hpp"
#include "app/platform.hpp"
#include "app/run_loop.hpp"
#include "app/startup.hpp"

int main(int argc, char** argv) {
    prepare_process();
    StartRequest request;
    if (const auto status = parse_intro_command_line(argc, argv, request, std::cout, std::cerr)) return *status;
    fit_request_to_platform(request);
    AppContext app;
    LoopState state;
    Assets assets;
    const std::string error = start_up(app, state, assets, request);
    if (!app.window_shown && quit_requested()) {
        // Asked to stop while loading: nothing was shown, nothing to say.
        shut_down(app, assets);
        return 0;
    }
    if (!error.empty()) {
        std::cerr << error << '\n';
        shut_down(app, assets);
        show_start_failure(error);
        return 1;
    }
    // Not a failure: no sound device, say, and the show goes on without sound.
    if (!app.warning.empty()) std::cerr << app.warning << std::endl;
    return run_loop(app, state, assets);
}
