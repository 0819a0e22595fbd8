// The browser build's process matters (see platform.hpp), and its frame loop: the browser calls
// one pass of the loop per display frame instead of the program looping by itself.
#include "app/platform.hpp"

#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>

#include <emscripten.h>

#include <SDL.h>

#include "app/frame_pacing.hpp"
#include "app/run_loop.hpp"
#include "app/startup.hpp"
#include "app/watchdog.hpp"

void prepare_process() {
    // No signals, no standard descriptors to mend: the page is the process. Standard output and
    // standard error go to the browser's console.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool quit_requested() { return false; }

// The page's memory grows as the program asks, and its files are the packed data: the browser,
// not a process limit, says no, and then the program stops with the page's message.
std::string descriptor_shortage(int) { return {}; }
MemoryLimit memory_limit() { return {}; }
void share_one_heap() {}

// The data is packed into the page's file system at /data, beside the program at /: the page is
// an installed copy, which reads its data from there only.
std::filesystem::path installed_data_home(const std::filesystem::path& exe_dir) { return exe_dir; }
bool is_installed_copy(const std::filesystem::path&) { return true; }

std::filesystem::path path_from_utf8(const std::string& utf8) { return utf8; }

std::string utf8_of(const std::filesystem::path& path) { return path.string(); }

// The canvas's drawable size as SDL has it: the page resizes it, not a window system.
void window_pixel_size(SDL_Window* window, int& width, int& height) { SDL_GL_GetDrawableSize(window, &width, &height); }

// The page's loop never waits: the browser calls it once a display frame, and a display frame
// that comes too early for the next step is let pass (browser_frame).
void pause_for_ms(double) {}

// The page shows a failure itself, from the console's line (see tools/web/index.html).
void show_start_failure(const std::string&) {}

// The libraries' notes go to the console, where they harm nothing.
int hold_stderr() { return -1; }

void release_stderr(int) {}

void write_to_stderr_now(const std::string& text) { std::fputs(text.c_str(), stderr); }

bool write_to_stdout_now(const std::string& text) { return std::fputs(text.c_str(), stdout) >= 0; }

void end_process_now(int status) { emscripten_force_exit(status); }

// The page is the window.
bool has_window_system() { return true; }

std::filesystem::path own_executable_file() { return {}; }

// The picture is the page's 1920x1080 canvas, which the page scales; the start beat stands.
void fit_request_to_platform(StartRequest& request) {
    const std::optional<double> start_beat = request.start_beat;
    request = picture_sized_window();
    request.start_beat = start_beat;
}

// WebGL 2, which SDL asks for as OpenGL ES 3.0.
void ask_for_platform_gl() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

// No watchdog in the browser: the page's loop cannot hang the program out of reach of its keys
// (the browser offers to stop a page that stops answering).
std::string start_watchdog(SDL_Window*, const std::string&) { return {}; }
void watchdog_frame_started() {}
void watchdog_frame_finished() {}
void watchdog_farewell(const std::string&) {}
void status_if_connection_lost(int) {}
void stop_watchdog() {}

namespace {

// What main made, kept for the browser's calls after main has returned.
struct BrowserRun {
    AppContext app;
    LoopState state;
    Assets assets;
    LoopRun run;
};

BrowserRun* browser_run = nullptr;

void browser_frame() {
    const double now = pacing_clock_ms();
    if (pacing_wait_ms(browser_run->run.pacer, now) > 0.0) return;
    note_frame_start(browser_run->run.pacer, now);
    const std::optional<int> status = run_loop_once(browser_run->app, browser_run->state, browser_run->assets, browser_run->run);
    if (!status) return;
    emscripten_cancel_main_loop();
    std::cout.flush();
    std::cerr.flush();
    // The page learns the status through its onExit handler.
    emscripten_force_exit(*status);
}

}  // namespace

int run_loop(AppContext& app, LoopState& state, Assets& assets) {
    browser_run = new BrowserRun{std::move(app), std::move(state), std::move(assets), LoopRun{}};
    browser_run->run.taps = browser_run->state.mus_beat_sync.size();
    browser_run->run.pacer = browser_pacer;
    // One pass per display frame (requestAnimationFrame). main returns to the browser here and the
    // run goes on in browser_frame.
    emscripten_set_main_loop(browser_frame, 0, 1);
    return 0;
}
