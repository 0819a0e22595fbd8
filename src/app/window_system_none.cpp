// Where no window system fails in a way the program watches for (see window_system.hpp): on
// Windows a window closed by another program arrives as the loop's own close message, and in the
// browser the page is the window.
#include "app/window_system.hpp"

void catch_x_errors() {}
std::string startup_x_error() { return {}; }
void watch_window_system(SDL_Window*) {}
std::string window_system_failure() { return {}; }
void open_window_watch(SDL_Window*) {}
bool window_asks_to_end() { return false; }
void close_window_watch() {}
