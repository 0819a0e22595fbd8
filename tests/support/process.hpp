#pragma once
// Starting the real executable for end-to-end tests and collecting what it printed.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

struct RunningIntro {
    pid_t pid = -1;
    std::string stdout_path;
    std::string stderr_path;
};

struct IntroExit {
    bool exited = false;  // ended through exit(), not by a signal
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it otherwise
    bool timed_out = false;
    std::string out;
    std::string err;
};

// Starts `executable` in `working_dir` with the extra environment entries ("NAME=value"; a bare
// "NAME" removes the variable) and the command-line arguments.
RunningIntro start_intro(const std::string& executable, const std::string& working_dir,
                         const std::vector<std::string>& extra_env = {"SDL_AUDIODRIVER=dummy"},
                         const std::vector<std::string>& args = {});

// Where the program's standard output or standard error goes.
enum class Stream {
    captured,     // a file, read back by wait_intro
    closed,       // no descriptor at all
    full_device,  // /dev/full: every write fails with "no space left"
    broken_pipe,  // a pipe whose reading end is already closed
};

struct Launch {
    std::string executable;
    std::string working_dir;
    std::vector<std::string> extra_env = {"SDL_AUDIODRIVER=dummy"};
    Stream out = Stream::captured;
    Stream err = Stream::captured;
    bool hangup_ignored = false;  // started as nohup starts a program
    std::vector<std::string> args = {};  // arguments after the executable's name
    bool own_process_group = false;      // leads a process group, as a terminal's foreground job does
    long long file_size_limit = -1;      // RLIMIT_FSIZE in bytes, as a nearly full disk; -1: as it is
    std::vector<std::pair<int, unsigned long>> limits = {};  // more setrlimit(resource, value) in the child
};

RunningIntro start_intro(const Launch& launch);

// Waits up to timeout_ms for it to end (kills it after that) and reads its output.
IntroExit wait_intro(RunningIntro& intro, int timeout_ms);

// Runs a shell command (xdotool and the like); returns its exit status.
int run_command(const std::string& command);

// Waits until a visible window with this exact title exists on $DISPLAY.
bool wait_for_window(const std::string& title, int timeout_ms);

// Asks the window with this exact title to close, as a window manager's close button does.
bool close_window(const std::string& title);

// The window with this exact title as the X server shows it: where it is on the screen, its size
// and, when asked, its pixels (0xRRGGBB, rows top-down). found is false when there is no such
// window.
struct WindowShot {
    bool found = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int px, int py) const { return pixels[static_cast<std::size_t>(py) * width + px]; }
};
WindowShot grab_window(const std::string& title, bool with_pixels = true);
