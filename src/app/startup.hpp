#pragma once
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/frame_loop.hpp"
#include "core/assets.hpp"

inline constexpr const char* bgm = "data/sunrise.mp3";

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
    bool window_shown = false;
};

// Start-up: window, music, fonts, texts, logo, program and the loop's first state, the music
// started and the window shown. Returns an empty string, or the one line to print:
// "zuno-vesk-12: " and the file or component that failed with the library's reason. A quit
// request (quit_requested) stops it early, before the window is shown, with an empty string.
std::string start_up(AppContext& app, LoopState& state, Assets& assets);

// Leaves the window system (music, window and GL context go with it) and closes the fonts.
void shut_down(AppContext& app, Assets& assets);

// The frame loop: runs frames until the run ends, then shuts down. Returns the exit status: 0, or
// 1 when the farewell could not be written whole (said on stderr).
int run_loop(AppContext& app, LoopState& state, Assets& assets);
