#pragma once
// The process matters that depend on the operating system, in a few small functions: the
// standard descriptors, signals, holding back libraries' chatter on stderr, and where an
// installed copy keeps its data. platform_posix.cpp is Linux's, platform_windows.cpp Windows'.
#include <filesystem>
#include <string>

#include <SDL.h>

struct StartRequest;

// What the platform itself decides of a run's request: in the browser the picture is the page's
// 1920x1080 canvas, which the page scales. Elsewhere the command line's request stands.
void fit_request_to_platform(StartRequest& request);

// Before the window is made: the GL context's attributes this platform needs beyond double
// buffering (the browser: WebGL 2, which SDL asks for as OpenGL ES 3.0).
void ask_for_platform_gl();

// First thing in main. Descriptors 0-2 that came closed are taken by /dev/null, so that no
// later open (the X connection, a data file) lands on them and receives the program's output;
// a write to a closed stdout or stderr still fails as it would have. A broken pipe or a file-size
// limit shows as a failed write instead of a signal. Interrupt, terminate and hang-up become a
// quit request (see quit_requested), unless they were ignored when the program started.
void prepare_process();

// Empty when `needed` more file descriptors can be opened; otherwise the reason, with the limit
// (a start under `ulimit -n 5` would otherwise fail deep in a library with a misleading message).
std::string descriptor_shortage(int needed);

// The tightest limit on the memory the process may map (ulimit -v or -d): bytes 0 when there is none.
struct MemoryLimit {
    unsigned long long bytes = 0;
    const char* name = "";  // "address space (ulimit -v)"
};
MemoryLimit memory_limit();

// One heap for every thread, where the C library would give each thread an arena of its own:
// glibc reserves 64 MiB of address space for each, which under a memory limit a GL with a thread
// per core exhausts inside allocations that it does not check. Called before any thread starts.
void share_one_heap();

// True once a quit request (SIGINT, SIGTERM, SIGHUP) has arrived since prepare_process.
bool quit_requested();

// Sends stderr to the null device until release_stderr, for library calls that print their own notes
// (the audio device opening, a decoder rejecting a file): the program's one line is the report.
int hold_stderr();
void release_stderr(int held);

// Writes `text` to the real stderr at once, also while it is held: for a thread that ends the
// process while the main thread is inside a library call that holds it.
void write_to_stderr_now(const std::string& text);

// Writes all of `text` to standard output at once, past the C++ streams; false with errno set
// when it could not. For a thread that ends the process (end_process_now).
bool write_to_stdout_now(const std::string& text);

// Ends the process at once with `status`, from any thread, without the exit handlers.
[[noreturn]] void end_process_now(int status);

// Whether a window system is there to show windows: Linux with neither DISPLAY nor
// SDL_VIDEODRIVER set has none (its GL then renders through EGL alone).
bool has_window_system();

// The running program's own file, as a path that names it; empty where there is none to name.
std::filesystem::path own_executable_file();

// The directory that holds an installed copy's data/, given the directory of the executable:
// <prefix>/share/zuno-vesk-12 beside <prefix>/bin on Linux; the Windows release keeps data/
// beside the .exe.
std::filesystem::path installed_data_home(const std::filesystem::path& exe_dir);

// True for an installed copy, given the directory of the executable: one whose data home exists,
// or that sits in an installed layout's bin/ or games/ (a build tree, with its CMakeCache.txt, is
// not one). An installed copy reads its data from its home only, never from the working directory.
// On Windows the release folder is one, also without its data/; a build tree is not.
bool is_installed_copy(const std::filesystem::path& exe_dir);

// A path from a UTF-8 string (SDL's encoding), and back, the same on every platform.
std::filesystem::path path_from_utf8(const std::string& utf8);
std::string utf8_of(const std::filesystem::path& path);

// The window's size in pixels as the window system has it at this moment, which is the size of
// its GL drawable (no high-DPI scaling is asked for). Under X11 the X server is asked (one round
// trip): SDL's own record of the size lags behind its requests and, after a burst of full-screen
// switches with no window manager, can stay wrong for good. Elsewhere SDL's answer.
void window_pixel_size(SDL_Window* window, int& width, int& height);

// Sleeps about `ms` milliseconds, to within a fraction of one where the system allows it (the
// frame pacing's wait); returns early when a signal arrives.
void pause_for_ms(double ms);

// A start-up failure's line, already written to stderr, shown where nobody would read that: on
// Windows, when the program has neither a console nor a redirected stderr (started by a
// double-click), in a message box too. Nothing elsewhere.
void show_start_failure(const std::string& line);
