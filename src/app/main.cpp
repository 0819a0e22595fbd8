#include <iostream>

#include "app/startup.hpp"

int main(int, char**) {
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
