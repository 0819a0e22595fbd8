#pragma once
#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/frame_loop.hpp"
#include "post/tape_pass.hpp"

inline constexpr const char* bgm = "data/sunrise.mp3";

struct AppContext {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    Mix_Music* music = nullptr;
    bool sdl_started = false;
    bool ttf_started = false;
    bool mixer_open = false;
};

// Start-up up to and including starting the music. Returns an empty string, or one line
// naming the file or component that failed and the library's reason.
std::string start_up(AppContext& app, LoopState& state, TapePass& pass);

// Leaves the window system (music, window and GL context go with it).
void shut_down(AppContext& app);

// The frame loop: runs frames until the run ends, then shuts down. Returns the exit status.
int run_loop(AppContext& app, LoopState& state, const TapePass& pass);
