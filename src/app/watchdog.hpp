#pragma once
// What the frame loop cannot see for itself.
//
// A frame that never finishes: a shader that loops for ever leaves the loop inside a GL call that
// does not return, where it reads no events and no quit request. A thread beside the loop (the
// watchdog) notices a request to end the run without it: a quit signal, or Escape pressed in the
// window, which it sees through a second connection to the X server of its own. When the loop has
// not ended the run itself within quit_grace_ms of the request, the watchdog writes the farewell
// as it stood at the last finished frame and ends the process as the loop would have (status 0;
// one line and status 1 if the farewell is lost). When one frame takes longer than frame_limit_ms
// (a window closed while stuck: its close message reaches the stuck loop only), it writes the
// farewell and one line saying so, and ends with status 1. A normal run never meets either bound.
//
// The window system failing: an X error (the window destroyed by another program, say) ends the
// run with the farewell and one line instead of the X library's own lines and exit; a lost
// connection to the X server does the same from wherever it happens.
#include <string>

#include <SDL.h>

inline constexpr int quit_grace_ms = 2000;
inline constexpr int frame_limit_ms = 30000;

// Before the window is made: an X error while SDL and the GL set it up (a GL that cannot make a
// context on this display, as with indirect rendering over ssh -X) is noted instead of ending the
// process with the X library's lines; startup_x_error() names it for start-up's one line.
void catch_x_errors();
std::string startup_x_error();

// After the window is made: X errors and a lost connection are reported as above.
void watch_window_system(SDL_Window* window);

// The X error that ended the run's use of the window system, as "window system: ..."; empty if none.
std::string window_system_failure();

// The watchdog, from the first frame to the end of the loop. The loop marks each frame's start and
// end and hands over the farewell whenever it changes (a Space taps a beat).
// Returns the reason when its thread cannot be started (no memory for it, say), else empty.
std::string start_watchdog(SDL_Window* window, const std::string& farewell);
void watchdog_frame_started();
void watchdog_frame_finished();
void watchdog_farewell(const std::string& farewell);
// The status to end with if the connection to the X server is lost after the loop has ended the
// run and said what it had to (during the shutdown).
void status_if_connection_lost(int status);

// Stops the thread before the loop writes the farewell itself. If the watchdog is already ending
// the process, it does not return.
void stop_watchdog();
