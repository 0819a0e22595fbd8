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
// The window system failing (app/window_system.hpp) ends the run through the watchdog too.
#include <string>

#include <SDL.h>

inline constexpr int quit_grace_ms = 2000;
inline constexpr int frame_limit_ms = 30000;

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

// The connection to the window system is lost, from wherever it happens: ends the run with the
// farewell and `reason` as end_run does, or, when the loop has ended it already, with the status
// given to status_if_connection_lost.
[[noreturn]] void end_run_lost_connection(const std::string& reason);

// Stops the thread before the loop writes the farewell itself. If the watchdog is already ending
// the process, it does not return.
void stop_watchdog();
