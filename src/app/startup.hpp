#pragma once
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/frame_loop.hpp"
#include "core/assets.hpp"
#include "core/report.hpp"

inline constexpr const char* bgm = "data/sunrise.mp3";

// What a run is asked to be: how the picture is shown (the picture itself is always made at
// 1920x1080) and where it starts. The intro's command line fills it in.
struct StartRequest {
    bool full_screen = true;         // full screen at the desktop's resolution, no mode switch
    int width = 1280, height = 720;  // the window's size otherwise (--window)
    bool resizable = true;
    bool refuse_headless = true;     // no display found is an error, unless SDL_VIDEODRIVER chose it
    bool read_back = false;          // the read-back path even where framebuffer objects exist
    // --start: the per-frame counters are first stepped to where a 60 fps run has them at this
    // beat, and the clock and the music both start there.
    std::optional<double> start_beat;
};

// The tools and tests: an exact 1920x1080 window on whatever driver there is, so that the
// picture after the tape pass is in the window's back buffer.
inline StartRequest picture_sized_window() {
    StartRequest request;
    request.full_screen = false;
    request.width = capture_width;
    request.height = capture_height;
    request.resizable = false;
    request.refuse_headless = false;
    return request;
}

struct AppContext {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    Mix_Music* music = nullptr;
    // The files the libraries read from memory while they play or draw, kept as long as those.
    std::vector<unsigned char> music_bytes;
    std::vector<unsigned char> font_bytes[2];
    bool sdl_started = false;
    bool ttf_started = false;
    bool mixer_open = false;
    // False when no sound device opened: the music is loaded and checked but not played, and the
    // frames run on the clock alone. `warning` is then the line to print once, saying why (and a
    // window that cannot have the size asked, a line of its own). Whether a run that has a device
    // plays the music is the request's to say, not this.
    bool sound_device = true;
    // The sound device's opening was given up on while it waited on a sound server: its thread
    // keeps the audio subsystem, and SDL is never shut down under it.
    bool sound_left_opening = false;
    std::string warning;
    bool window_shown = false;
    bool full_screen = false;                        // what the window shows now
    int window_width = 1280, window_height = 720;    // the size a window returns to from full screen
    bool read_back = false;                          // the window is held at exactly 1920x1080
};

// Start-up: window, music, fonts, texts, logo, program and the loop's first state, the music
// started and the window shown. Returns an empty string, or the one line to print:
// the program's name (see set_program_name) and the file or component that failed with the library's reason. A quit
// request (quit_requested) stops it early, before the window is shown, with an empty string.
// No sound device is no failure: the show runs without sound and app.warning holds the line to
// print (see AppContext::sound_device); a missing or damaged music file still is one.
std::string start_up(AppContext& app, LoopState& state, Assets& assets,
                     const StartRequest& request = picture_sized_window());

// Leaves the window system (music, window and GL context go with it) and closes the fonts.
void shut_down(AppContext& app, Assets& assets);
