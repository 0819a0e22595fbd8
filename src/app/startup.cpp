#include "app/startup.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <SDL_image.h>
#include <SDL_ttf.h>

#include "core/gl.hpp"
#include "geometry/logo.hpp"
#include "text/text_image.hpp"

namespace {

constexpr const char* program_name = "zuno-vesk-12";

std::string failure(const std::string& what, const std::string& reason) {
    return std::string(program_name) + ": " + what + ": " + reason;
}

// An installed copy lives in <prefix>/bin with its data in <prefix>/share/zuno-vesk-12/data;
// a development build is run from the source tree and keeps its working directory.
void enter_install_dir() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) return;
    const std::filesystem::path exe_dir(base);
    SDL_free(base);
    const auto share = (exe_dir / ".." / "share" / "zuno-vesk-12").lexically_normal();
    std::error_code ec;
    if (exe_dir.parent_path().filename() == "bin" && std::filesystem::is_directory(share / "data", ec)) {
        std::filesystem::current_path(share, ec);
    }
}

bool gl_version_at_least_2(std::string& found) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) {
        found = "none";
        return false;
    }
    found = version;
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    return major >= 2;
}

// A font or file that cannot be read: say which and why, without the library's own prefix noise.
bool readable_file(const char* path, std::string& reason) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

}  // namespace

std::string start_up(AppContext& app, LoopState& state, TapePass& pass) {
    // 1. Working directory.
    enter_install_dir();

    // 2. Window system and font library.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
        return failure("SDL", SDL_GetError());
    app.sdl_started = true;
    if (TTF_Init() != 0) return failure("SDL_ttf", TTF_GetError());
    app.ttf_started = true;

    // 3-4. Full-screen GL window with double buffering and otherwise the default attributes.
    // It stays hidden until everything has loaded, so that a failed start shows no frame.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    app.window = SDL_CreateWindow("ZUNO-VESK-12", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1920, 1080,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN);
    if (app.window == nullptr) return failure("window", SDL_GetError());
    app.gl = SDL_GL_CreateContext(app.window);
    if (app.gl == nullptr) return failure("OpenGL context", SDL_GetError());
    std::string version;
    if (!gl_version_at_least_2(version)) return failure("OpenGL", "version 2.0 needed, found " + version);
    // Per-frame motion is meant for the display's refresh; keep the driver's default if refused.
    SDL_GL_SetSwapInterval(1);
    SDL_ShowCursor(SDL_DISABLE);

    // 5. Mixer with its defaults, music loaded but not yet playing.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) return failure("SDL_mixer", Mix_GetError());
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 2048) != 0)
        return failure("audio device", Mix_GetError());
    app.mixer_open = true;
    std::string reason;
    if (!readable_file(bgm, reason)) return failure(bgm, reason);
    app.music = Mix_LoadMUS(bgm);
    if (app.music == nullptr) return failure(bgm, Mix_GetError());

    // 6. The clock's zero.
    state.ts_start = SDL_GetTicks();

    // 7. Fonts.
    for (auto [slot, path] : {std::pair{&font, "data/rocketrinder.ttf"}, std::pair{&font_vcr, "data/vcr.ttf"}}) {
        if (!readable_file(path, reason)) return failure(path, reason);
        *slot = TTF_OpenFont(path, 64);
        if (*slot == nullptr) return failure(path, TTF_GetError());
    }

    // 8. The texture that receives each captured frame.
    glGenTextures(1, &pass.immediate_tex);
    glBindTexture(GL_TEXTURE_2D, pass.immediate_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    // 9. The logo, left bound.
    logo_tex = loadImage("data/zunologo.png", reason);
    if (logo_tex.texture == 0) return reason.rfind(program_name, 0) == 0 ? reason : failure("data/zunologo.png", reason);

    // 10. The tape-effect program.
    if (std::string error = build_tape_program(pass); !error.empty()) return error;

    // 11. Base transform, on the model-view matrix; the projection matrix stays the identity.
    glMatrixMode(GL_MODELVIEW);
    gluPerspective(45.0, 1920.0 / 1080.0, 0.1, 50.0);
    glTranslated(0.0, 0.0, -5.0);

    // 12. Loop state.
    state.field_scroll = -20.0;
    state.flash_screen = 1.0;
    state.scroll_lower = make_lower_track();
    state.scroll_upper = make_upper_track();
    state.mus_beat_sync.clear();
    state.beat = compute_beat_state(0.0);

    // 13. Texturing on unit 0, for good.
    glEnable(GL_TEXTURE_2D);

    SDL_ShowWindow(app.window);

    // 14. Music, once.
    if (Mix_PlayMusic(app.music, 1) != 0) return failure(bgm, Mix_GetError());
    return {};
}

void shut_down(AppContext& app) {
    if (app.mixer_open) {
        Mix_HaltMusic();
        if (app.music != nullptr) Mix_FreeMusic(app.music);
        Mix_CloseAudio();
    }
    app.music = nullptr;
    app.mixer_open = false;
    Mix_Quit();
    if (app.gl != nullptr) SDL_GL_DeleteContext(app.gl);
    if (app.window != nullptr) SDL_DestroyWindow(app.window);
    app.gl = nullptr;
    app.window = nullptr;
    if (app.ttf_started) TTF_Quit();
    app.ttf_started = false;
    if (app.sdl_started) SDL_Quit();
    app.sdl_started = false;
}

int run_loop(AppContext& app, LoopState& state, const TapePass& pass) {
    std::vector<SDL_Event> events;
    for (;;) {
        events.clear();
        SDL_Event event;
        while (SDL_PollEvent(&event)) events.push_back(event);
        switch (run_frame(state, pass, SDL_GetTicks(), events)) {
        case FrameOutcome::user_end:
            write_farewell(std::cout, state);
            shut_down(app);
            return 0;
        case FrameOutcome::sequence_end:
            shut_down(app);
            return 0;
        case FrameOutcome::running:
            SDL_GL_SwapWindow(app.window);
            break;
        }
    }
}
