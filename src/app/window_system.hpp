#pragma once
// The window system's failures, seen as this program's own: X errors and a lost connection on
// Linux (window_system_x11.cpp); Windows and the browser have no such failures to watch
// (window_system_none.cpp).
//
// An X error (the window destroyed by another program, say) ends the run with the farewell and
// one line instead of the X library's own lines and exit; a lost connection to the X server does
// the same from wherever it happens (end_run_lost_connection, app/watchdog.hpp).
#include <string>

#include <SDL.h>

// Before the window is made: an X error while SDL and the GL set it up (a GL that cannot make a
// context on this display, as with indirect rendering over ssh -X) is noted instead of ending the
// process with the X library's lines; startup_x_error() names it for start-up's one line.
void catch_x_errors();
std::string startup_x_error();

// After the window is made: X errors and a lost connection are reported as above.
void watch_window_system(SDL_Window* window);

// The X error that ended the run's use of the window system, as "window system: ..."; empty if none.
std::string window_system_failure();

// The watchdog's own view of the window, without the loop's connection (which a stuck loop may
// hold): open_window_watch before its thread starts, then window_asks_to_end from that thread
// alone, true once Escape was pressed in the window or the window is gone; close_window_watch
// when it is done.
void open_window_watch(SDL_Window* window);
bool window_asks_to_end();
void close_window_watch();
