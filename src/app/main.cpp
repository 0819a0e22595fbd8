#include <iostream>
#include <string>

#include "app/platform.hpp"
#include "app/startup.hpp"

namespace {

constexpr const char* usage = R"(Usage: zuno-vesk-12 [--help | --version]
Plays ZUNO-VESK-12, a full-screen demo-party intro by ZUNO for VOR2019: its
soundtrack and, locked to the music, the 360-beat show (about 3 min 36 s).

Options:
  --help       print this help and exit
  --version    print the name and version and exit
)";

// The answer to --help or --version; status 1 with one line when it could not be written.
int answer(const std::string& text) {
    std::cout << text << std::flush;
    if (!std::cout.fail()) return 0;
    std::cerr << "zuno-vesk-12: standard output: write error\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_process();
    // The show takes no options; these two answer without opening a window.
    if (argc > 2) {
        std::cerr << "zuno-vesk-12: too many arguments: give at most one option\n"
                     "Run 'zuno-vesk-12 --help' for usage.\n";
        return 2;
    }
    if (argc == 2) {
        const std::string option = argv[1];
        if (option == "--help") return answer(usage);
        if (option == "--version") return answer(std::string("zuno-vesk-12 ") + ZUNO_VERSION + '\n');
        std::cerr << "zuno-vesk-12: unknown option '" << option << "'\nRun 'zuno-vesk-12 --help' for usage.\n";
        return 2;
    }
    AppContext app;
    LoopState state;
    Assets assets;
    const std::string error = start_up(app, state, assets);
    if (!app.window_shown && quit_requested()) {
        // Asked to stop while loading: nothing was shown, nothing to say.
        shut_down(app, assets);
        return 0;
    }
    if (!error.empty()) {
        std::cerr << error << '\n';
        shut_down(app, assets);
        return 1;
    }
    return run_loop(app, state, assets);
}
