#include "app/run_loop.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/platform.hpp"
#include "app/sound_output.hpp"
#include "app/watchdog.hpp"
#include "app/window_system.hpp"
#include "core/report.hpp"

bool is_full_screen_toggle(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return false;
    const SDL_Keycode key = event.key.keysym.sym;
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT) != 0;
}

void toggle_full_screen(AppContext& app) {
    if (app.window == nullptr) return;
    if (!app.full_screen && !app.read_back) {
        // The size to come back to: the window's own, as the user may have made it, unless it
        // still covers its screen (a window manager that has not yet undone the last switch).
        int width = 0, height = 0;
        window_pixel_size(app.window, width, height);
        SDL_Rect screen{};
        const int display = SDL_GetWindowDisplayIndex(app.window);
        const bool covers = display >= 0 && SDL_GetDisplayBounds(display, &screen) == 0 && width == screen.w &&
                            height == screen.h;
        if (width > 0 && height > 0 && !covers) {
            app.window_width = width;
            app.window_height = height;
        }
    }
    if (app.full_screen) {
        SDL_SetWindowFullscreen(app.window, 0);
        SDL_SetWindowSize(app.window, app.window_width, app.window_height);
        SDL_SetWindowPosition(app.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else if (app.read_back) {
        // The read-back path needs the 1920x1080 picture in the window: a mode switch there.
        SDL_SetWindowFullscreen(app.window, SDL_WINDOW_FULLSCREEN);
    } else {
        // The screen the window is on, covered even where no window manager takes the request.
        SDL_Rect screen;
        const int display = SDL_GetWindowDisplayIndex(app.window);
        if (display >= 0 && SDL_GetDisplayBounds(display, &screen) == 0) {
            SDL_SetWindowPosition(app.window, screen.x, screen.y);
            SDL_SetWindowSize(app.window, screen.w, screen.h);
        }
        SDL_SetWindowFullscreen(app.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    app.full_screen = !app.full_screen;
    SDL_ShowCursor(app.full_screen ? SDL_DISABLE : SDL_ENABLE);
}

std::string farewell_text(const LoopState& state) {
    return std::string(zuno_end_caption) + '\n' + format_beat_list(state.mus_beat_sync) + '\n';
}

namespace {

// The farewell, then `failed` (if any) as one line; shuts down. 0 only when all went well.
int end_with_farewell(AppContext& app, LoopState& state, Assets& assets, const std::string& failed) {
    stop_watchdog();
    errno = 0;
    const bool written = write_farewell(std::cout, state);
    const int write_error = errno;
    const int status = written && failed.empty() ? 0 : 1;
    if (status != 0) {
        // Said before the shutdown, which a broken window system may not survive.
        // Closed, full or a pipe nobody reads: the farewell is lost, and the status says so.
        const char* reason = write_error != 0 ? std::strerror(write_error) : "write error";
        std::cerr << error_line(written ? failed : failure("standard output", reason)) << std::endl;
    }
    status_if_connection_lost(status);
    shut_down(app, assets);
    return status;
}

}  // namespace

std::optional<int> run_loop_once(AppContext& app, LoopState& state, Assets& assets, LoopRun& run) {
    std::vector<SDL_Event> events;
    SDL_Event event;
    // Alt+Enter pressed an even number of times since the last frame changes nothing: a burst
    // of presses is one switch at most.
    bool toggle = false;
    while (SDL_PollEvent(&event)) {
        if (is_full_screen_toggle(event)) {
            toggle = !toggle;
            continue;
        }
        events.push_back(event);
    }
    // The window destroyed under the intro, or another X error: the run ends here.
    if (std::string failed = window_system_failure(); !failed.empty())
        return end_with_farewell(app, state, assets, failed);
    if (toggle) toggle_full_screen(app);
    // The window may have changed size since the last frame (resized, toggled, moved to
    // another screen); the picture is scaled to what it is now, as the window system has it.
    PixelSize window;
    window_pixel_size(app.window, window.width, window.height);
    // Interrupt, terminate and hang-up end the run as closing the window does.
    if (quit_requested()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        events.push_back(quit);
    }
    const double clock_before = state.ts_start;
    watchdog_frame_started();
    switch (run_frame(state, assets, SDL_GetTicks(), events, window)) {
    case FrameOutcome::user_end:
        return end_with_farewell(app, state, assets, {});
    case FrameOutcome::sequence_end:
        stop_watchdog();
        status_if_connection_lost(0);
        shut_down(app, assets);
        return 0;
    case FrameOutcome::running:
        // The picture kept with the music as heard (after a stop and continue, say); S's jumps
        // are kept.
        run.sync.skipped_ms += clock_before - state.ts_start;
        if (app.music != nullptr && Mix_PlayingMusic() != 0)
            state.ts_start += music_clock_correction(
                run.sync, static_cast<double>(SDL_GetTicks()),
                Mix_GetMusicPosition(app.music) - sound_output_lag_ms() / 1000.0, state.ts_start);
        SDL_GL_SwapWindow(app.window);
        watchdog_frame_finished();
        if (state.mus_beat_sync.size() != run.taps) {
            run.taps = state.mus_beat_sync.size();
            watchdog_farewell(farewell_text(state));
        }
        break;
    }
    return std::nullopt;
}

void wait_for_frame_start(FramePacer& pacer) {
    for (double wait = pacing_wait_ms(pacer, pacing_clock_ms()); wait > 0.0 && !quit_requested();
         wait = pacing_wait_ms(pacer, pacing_clock_ms()))
        pause_for_ms(wait);
    note_frame_start(pacer, pacing_clock_ms());
}
