#include <iostream>
#include <string>

#include "app/startup.hpp"

namespace {

constexpr const char* usage = R"(Usage: zuno-vesk-12 [--help | --version]
Plays ZUNO-VESK-12, a full-screen demo-party intro by ZUNO for VOR2019: its
soundtrack and, locked to the music, the 360-beat show (about 3 min 36 s).

Options:
  --help       print this help and exit
  --version    print the name and version and exit
)";

}  // namespace

int main(int argc, char** argv) {
    // The show takes no options; these two answer without opening a window.
    if (argc > 2) {
        std::cerr << "zuno-vesk-12: too many arguments: give at most one option\n"
                     "Run 'zuno-vesk-12 --help' for usage.\n";
        return 2;
    }
    if (argc == 2) {
        const std::string option = argv[1];
        if (option == "--help") {
            std::cout << usage;
            return 0;
        }
        if (option == "--version") {
            std::cout << "zuno-vesk-12 " << ZUNO_VERSION << '\n';
            return 0;
        }
        std::cerr << "zuno-vesk-12: unknown option '" << option << "'\nRun 'zuno-vesk-12 --help' for usage.\n";
        return 2;
    }
    AppContext app;
    LoopState state;
    TapePass pass;
    if (std::string error = start_up(app, state, pass); !error.empty()) {
        std::cerr << error << '\n';
        shut_down(app);
        return 1;
    }
    return run_loop(app, state, pass);
}
