#pragma once
// Start-up spends its time inside library calls: connecting to the display server and making the
// window and its GL, opening the sound device. A server that accepts the connection and never
// answers (a hung X server, compositor or sound server) keeps such a call waiting for ever, and a
// quit signal only sets a flag that start-up reads between its steps. A thread beside start-up
// ends the process when start-up cannot:
//   - a quit request not taken within quit_grace_ms: quietly, status 0, as a quit during start-up
//     always ends;
//   - a display server (startup_waits_on) that has not answered within server_deadline_ms: one
//     line naming it, status 1.
// The sound server's wait is start-up's own (see open_sound_device_in_time): no answer there is
// a run without sound, not a failure.
#include <string>

inline constexpr int server_deadline_ms = 10000;

// From the start of start-up to its end. Without threads (the browser) there is no guard, and
// nothing there waits on a server.
void start_startup_guard();
void stop_startup_guard();

// What a quit request that start-up could not take says, for a tool whose interrupted start is a
// failure (status 1); by default nothing, and status 0.
void set_startup_quit_line(const std::string& line);

// Start-up is about to wait on `server` ("the X server on :0"): past the deadline, the line is
// error_line("window system: " + server + " does not answer within 10 s").
void startup_waits_on(const std::string& server);
void startup_wait_over();

// The display server start-up will talk to, as the line names it: SDL tries X11 first where
// DISPLAY is set, and Wayland where WAYLAND_DISPLAY is set and either X is not or it was chosen.
std::string display_server_name();
