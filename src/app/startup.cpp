#include "app/startup.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include <SDL_image.h>
#include <SDL_ttf.h>

#include "app/fast_forward.hpp"
#include "app/frame_pacing.hpp"
#include "app/music_sync.hpp"
#include "app/platform.hpp"
#include "app/run_limits.hpp"
#include "app/sound_device.hpp"
#include "app/sound_output.hpp"
#include "app/startup_guard.hpp"
#include "app/window_system.hpp"
#include "core/data_files.hpp"
#include "core/gl.hpp"
#include "core/gl_version.hpp"
#include "core/mp3_check.hpp"
#include "core/report.hpp"
#include "geometry/logo.hpp"
#include "geometry/shown_texels.hpp"
#include "post/frame_targets.hpp"
#include "post/tape_pass.hpp"
#include "scenes/tape_boot.hpp"
#include "scenes/tape_stop.hpp"
#include "text/scroller.hpp"
#include "text/text_image.hpp"

namespace {

// SDL's reason, and the X error behind it where there was one.
std::string with_x_error(const std::string& reason) {
    const std::string x_error = startup_x_error();
    return x_error.empty() ? reason : reason + "; " + x_error;
}

// An installed copy's data home (see installed_data_home), once start-up has entered it; empty for a
// development build, which reads data/ below its working directory.
std::filesystem::path data_home;

// An installed copy finds its data directory from its own location and reads nothing else: a data
// directory missing there is an error, not a reason to read data/ from wherever it was started.
// A development build has no such directory beside it and keeps its working directory.
std::string enter_install_dir() {
    data_home.clear();
    char* base = SDL_GetBasePath();
    if (base == nullptr) return {};
    std::filesystem::path exe_dir = path_from_utf8(base);
    SDL_free(base);
    if (!exe_dir.has_filename()) exe_dir = exe_dir.parent_path();  // SDL ends it with a separator
    if (!is_installed_copy(exe_dir)) return {};
    const std::filesystem::path home = installed_data_home(exe_dir);
    const std::filesystem::path data = home / "data";
    std::error_code ec;
    if (!std::filesystem::is_directory(data, ec)) {
        const bool exists = std::filesystem::exists(data, ec);
        return failure(utf8_of(data.lexically_normal().make_preferred()),
                       exists ? "not a directory" : "No such file or directory");
    }
    std::filesystem::current_path(home, ec);
    if (ec) return failure(utf8_of(home), ec.message());
    data_home = home;
    return {};
}

// A failure as the user should read it: an installed copy names its data files by their real
// paths ("/usr/share/zuno-vesk-12/data/vcr.ttf"), not by the relative "data/vcr.ttf".
std::string with_real_paths(std::string failed) {
    if (data_home.empty()) return failed;
    const std::string home = utf8_of(data_home.lexically_normal().make_preferred());
    const std::string separator = utf8_of(std::filesystem::path("/").make_preferred());
    for (std::size_t at = 0; (at = failed.find("data/", at)) != std::string::npos;) {
        if (at > 0 && failed[at - 1] != ' ') {
            at += 5;
            continue;
        }
        std::string real = home + (home.ends_with(separator) ? "" : separator) + "data" + separator;
        failed.replace(at, 5, real);
        at += real.size();
    }
    return failed;
}

// The GL's version string in `found`, and whether it is enough to run.
bool gl_version_at_least_2(std::string& found) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) {
        found = "none";
        return false;
    }
    found = version;
    return gl_version_sufficient(parse_gl_version(found));
}

// SDL picks its offscreen or dummy driver by itself when no display answers; only a user who
// named a driver in SDL_VIDEODRIVER gets one of those.
std::string refuse_headless_driver(const StartRequest& request) {
    if (!request.refuse_headless) return {};
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || (chosen != nullptr && *chosen != '\0')) return {};
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return {};
    // A display that was named but did not answer is not "no display".
    const char* x_display = std::getenv("DISPLAY");
    if (x_display != nullptr && *x_display != '\0')
        return std::string("the X display \"") + x_display + "\" (DISPLAY) cannot be opened; is its server running?";
    return "no display found; run it on a desktop (X11 or Wayland), or set DISPLAY to the X display to use";
}

// The read-back path: a window of exactly 1920x1080, full screen by a mode switch as asked.
void hold_picture_sized(AppContext& app) {
    app.read_back = true;
    app.window_width = capture_width;
    app.window_height = capture_height;
    SDL_SetWindowFullscreen(app.window, 0);
    SDL_SetWindowResizable(app.window, SDL_FALSE);
    SDL_SetWindowSize(app.window, capture_width, capture_height);
    if (app.full_screen) SDL_SetWindowFullscreen(app.window, SDL_WINDOW_FULLSCREEN);
}

// The read-back path's window must be seen whole, or the picture is cut to the screen's corner.
// Full screen it is a mode switch to the picture's size, which the display must offer; a window
// must fit on the desktop. Drivers that show nothing have no screen to fit.
std::string screen_holds_picture(const AppContext& app) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return {};
    const int display = SDL_GetWindowDisplayIndex(app.window);
    SDL_Rect screen{};
    if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) return {};
    if (screen.w >= capture_width && screen.h >= capture_height) return {};
    SDL_DisplayMode wanted{};
    wanted.w = capture_width;
    wanted.h = capture_height;
    SDL_DisplayMode closest{};
    if (app.full_screen && SDL_GetClosestDisplayMode(display, &wanted, &closest) != nullptr &&
        closest.w >= capture_width && closest.h >= capture_height)
        return {};
    return failure("window", "this GL has no framebuffer objects, so the picture is read back from a window of its "
                             "own 1920x1080 pixels, which this " +
                                 std::to_string(screen.w) + "x" + std::to_string(screen.h) +
                                 " screen cannot show whole");
}

// A line to print once the show starts, after any before it.
void add_warning(AppContext& app, const std::string& what) {
    if (!app.warning.empty()) app.warning += '\n';
    app.warning += error_line(what);
}

// Every text the frames show, imaged once.
std::string image_texts(Assets& assets) {
    if (std::string error = image_tape_texts(assets.font_vcr, assets.text); !error.empty())
        return failure("data/vcr.ttf", error);
    if (std::string error = image_tape_stop_texts(assets.font_vcr, assets.text); !error.empty())
        return failure("data/vcr.ttf", error);
    if (std::string error = image_messages(assets.font, scroll_text, assets.text.lower); !error.empty())
        return failure("data/rocketrinder.ttf", error);
    if (std::string error = image_messages(assets.font, scroll_text2, assets.text.upper); !error.empty())
        return failure("data/rocketrinder.ttf", error);
    return {};
}

// The start-up steps, in their order. Each returns its one-line failure without the program's
// name, or empty; a quit request between them ends start-up early (load_and_start).

// The data home, the limits, then the window system and the font library. With no display, the
// window-system libraries that SDL tries in turn print their own notes; the one line returned is
// the report.
std::string enter_window_system(AppContext& app, const StartRequest& request) {
    // The working directory: an installed copy's data directory.
    if (std::string error = enter_install_dir(); !error.empty()) return error;
    if (std::string error = fit_to_run_limits(); !error.empty()) return error;
    // From here to the swap interval, start-up talks to the display server, which may never answer.
    startup_waits_on(display_server_name());
    const int held = hold_stderr();
    const int init = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    release_stderr(held);
    if (init != 0) return failure("SDL", SDL_GetError());
    app.sdl_started = true;
    // With no display SDL falls back on drivers that show nothing: music with no picture.
    if (std::string error = refuse_headless_driver(request); !error.empty()) return error;
    // Nothing is dropped onto the intro: without these the window would take part in drag and
    // drop, and each dropped name would be an allocation that nobody frees.
    for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE}) SDL_EventState(type, SDL_DISABLE);
    if (TTF_Init() != 0) return failure("SDL_ttf", TTF_GetError());
    app.ttf_started = true;
    return {};
}

// GL window with double buffering and otherwise the default attributes (the default depth
// buffer is 16 bits, as the offscreen picture's is). It stays hidden until everything has
// loaded, so that a failed start shows no frame.
std::string open_window_and_gl(AppContext& app, const StartRequest& request) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    ask_for_platform_gl();
    app.window_width = request.width;
    app.window_height = request.height;
    app.full_screen = request.full_screen;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (request.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width, request.height};
    if (request.full_screen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Made as large as the desktop, so that it covers the screen even where no window
        // manager takes the full-screen request.
        SDL_GetDisplayBounds(0, &place);
    }
    // X errors end the run with one line of this program's, not the X library's lines and exit:
    // while the window and its GL are made, and after.
    // What the GL's loader says on stderr meanwhile (Mesa's "libGL error: ..." lines) is left out:
    // a failure is one line of the program's.
    catch_x_errors();
    const int held = hold_stderr();
    app.window = SDL_CreateWindow("ZUNO-VESK-12", place.x, place.y, place.w, place.h, flags);
    if (app.window != nullptr) app.gl = SDL_GL_CreateContext(app.window);
    release_stderr(held);
    if (app.window == nullptr) {
        // Without an X error to name, SDL's "GLX is not supported" is the driver not loading.
        std::string reason = SDL_GetError();
        if (const std::string x_error = startup_x_error(); !x_error.empty())
            reason += "; " + x_error;
        else if (reason.find("GLX") != std::string::npos)
            reason += " (no OpenGL driver could be loaded for this display: Mesa's libgl1-mesa-dri, or LIBGL_DRIVERS_PATH)";
        return failure("window", reason);
    }
    if (app.gl == nullptr) return failure("OpenGL context", with_x_error(SDL_GetError()));
    if (std::string x_error = startup_x_error(); !x_error.empty()) return failure("OpenGL", x_error);
    watch_window_system(app.window);
    std::string version;
    if (!gl_version_at_least_2(version))
        return failure("OpenGL", std::string(parse_gl_version(version).es ? "OpenGL ES 3.0" : "version 2.0") +
                                     " needed, found " + version);
    if (std::string missing = load_gl_functions(); !missing.empty())
        return failure("OpenGL", "the driver has no " + missing);
    // Per-frame motion is made for 60 frames a second: a display at a whole multiple of 60 Hz
    // shows each frame for as many refreshes; elsewhere the loop's own wait paces it (run_loop).
    // The driver's default is kept if it refuses.
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(app.window);
    const int interval = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? swap_interval_for(mode.refresh_rate) : 1;
    if (SDL_GL_SetSwapInterval(interval) != 0 && interval != 1) SDL_GL_SetSwapInterval(1);
    SDL_ShowCursor(request.full_screen ? SDL_DISABLE : SDL_ENABLE);
    startup_wait_over();
    return {};
}

// Mixer with its defaults, music loaded but not yet playing. The audio libraries print their own
// notes while the device opens and while the decoder looks at the file (with no sound server, a
// screenful); this program's one line is the report, so they are held back.
std::string open_sound_and_music(AppContext& app) {
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) return failure("SDL_mixer", Mix_GetError());
    std::string no_device;
    int held = hold_stderr();
    const std::string failed = open_sound_device_in_time(no_device, app.sound_left_opening);
    release_stderr(held);
    if (!failed.empty()) return failure("audio device", failed);
    app.mixer_open = !app.sound_left_opening;
    app.sound_device = no_device.empty();
    if (!app.sound_device)
        add_warning(app, failure("audio device", no_device) + "; the show runs without sound");
    std::string reason;
    if (!read_data_file(bgm, music_file_cap, app.music_bytes, reason)) return failure(bgm, reason);
    // A file of another kind is named as such: the decoder's own message would not say so.
    if (std::string problem = mp3_stream_problem(app.music_bytes); !problem.empty()) return failure(bgm, problem);
    // The library reads the first audio frame here: a file without one is refused now, not
    // when it should start playing. A cut-off file that still holds whole frames plays shorter.
    // It streams from these bytes while it plays. Without a mixer (the sound server did not
    // answer) the file's own check above is all.
    if (app.mixer_open) {
        held = hold_stderr();
        SDL_RWops* music_source = SDL_RWFromConstMem(app.music_bytes.data(), static_cast<int>(app.music_bytes.size()));
        app.music = music_source != nullptr ? Mix_LoadMUSType_RW(music_source, MUS_MP3, 1) : nullptr;
        release_stderr(held);
        if (app.music == nullptr) return failure(bgm, Mix_GetError());
    }
    return {};
}

// The fonts. The font library reads glyphs from these bytes for as long as the font is open.
std::string open_fonts(AppContext& app, Assets& assets) {
    const std::pair<TTF_Font**, const char*> fonts[] = {{&assets.font, "data/rocketrinder.ttf"},
                                                        {&assets.font_vcr, "data/vcr.ttf"}};
    for (std::size_t i = 0; i < std::size(fonts); ++i) {
        const auto [slot, path] = fonts[i];
        std::vector<unsigned char>& bytes = app.font_bytes[i];
        std::string reason;
        if (!read_data_file(path, font_file_cap, bytes, reason) || !font_tables_complete(bytes, reason))
            return failure(path, reason);
        SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        if (source == nullptr) return failure(path, SDL_GetError());
        *slot = TTF_OpenFontRW(source, 1, text_point_size);
        if (*slot == nullptr) return failure(path, TTF_GetError());
        // Metrics damaged into the thousands of pixels would make every text image as large.
        if (std::string problem = font_metrics_problem(*slot); !problem.empty()) return failure(path, problem);
    }
    return {};
}

// The texture that receives each frame for the tape pass, and where the scenes draw: offscreen
// where the GL can; otherwise the window must hold the whole 1920x1080 picture for the
// read-back, as a window of exactly that size.
std::string make_pass_targets(AppContext& app, Assets& assets, const StartRequest& request) {
    glGenTextures(1, &assets.pass.immediate_tex);
    glBindTexture(GL_TEXTURE_2D, assets.pass.immediate_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (!request.read_back && has_framebuffer_objects()) return create_frame_targets(assets.pass);
    hold_picture_sized(app);
    if (std::string error = screen_holds_picture(app); !error.empty()) return error;
    if (!request.full_screen && (request.width != capture_width || request.height != capture_height))
        add_warning(app, "window: this GL has no framebuffer objects, so the window is the picture's "
                         "1920x1080, not the " +
                             std::to_string(request.width) + "x" + std::to_string(request.height) + " asked");
    return {};
}

// The logo, left bound: the first frame's untextured drawing is modulated by its corner texel.
// SDL_image decodes the whole picture here; a cut-off or damaged PNG fails in libpng. Its opaque
// copy over black, for the ghost before the outline rises, comes from the same decoding; the
// logo is bound again after it. Then the tape-effect program.
std::string load_logo_and_program(Assets& assets) {
    std::string reason;
    const int held = hold_stderr();
    RgbaImage logo_image;
    assets.logo_tex = loadImage("data/zunologo.png", reason, &logo_image);
    release_stderr(held);
    if (assets.logo_tex.texture == 0) return one_line(reason);  // it names the file
    assets.logo_tex.shown = shown_texels(logo_image);
    assets.logo_ghost_tex = upload_texture(on_black(logo_image), "data/zunologo.png", reason);
    if (assets.logo_ghost_tex.texture == 0) return one_line(reason);
    // Outside those texels the ghost is black, and it is drawn over the cleared black picture.
    assets.logo_ghost_tex.shown = assets.logo_tex.shown;
    glBindTexture(GL_TEXTURE_2D, assets.logo_tex.texture);
    return build_tape_program(assets.pass);
}

// The scenes' lasting GL state, the loop's first state, every text imaged, then the music and
// the clock started together and the window shown.
std::string start_clock(AppContext& app, LoopState& state, Assets& assets, const StartRequest& request) {
    // Base transform, on the model-view matrix; the projection matrix stays the identity.
    glMatrixMode(GL_MODELVIEW);
    gluPerspective(45.0, 1920.0 / 1080.0, 0.1, 50.0);
    glTranslated(0.0, 0.0, -5.0);
    // Texturing on unit 0, for good.
    glEnable(GL_TEXTURE_2D);

    // Loop state as a new run starts; the clock's zero is taken as the music starts.
    state = LoopState{};
    if (quit_requested()) return {};

    if (!request.start_beat) {
        // Music, once, and the clock's zero with it: bpm_sync (60 ms) before the music's start, so
        // that raw beat b is heard with music time 0.6 b s however long the loading took. With no
        // sound device the music is loaded and checked, but kept silent.
        state.ts_start = static_cast<double>(SDL_GetTicks()) - bpm_sync * 60000.0 / bpm;
        if (app.sound_device && Mix_PlayMusic(app.music, 1) != 0) return failure(bgm, Mix_GetError());
        // Where the output is heard late (the browser's), the picture starts as late.
        if (app.sound_device) state.ts_start += sound_output_lag_ms();
        // Every text, imaged once; after the music starts, so that it adds nothing to the
        // picture's lead.
        if (std::string error = image_texts(assets); !error.empty()) return error;
    } else {
        // A later start: the texts first (the stepping measures the messages), the counters
        // stepped to where a full run has them, then the music from raw beat b at 0.6 b s and the
        // clock set so that b is the beat of this moment.
        const double start_beat = *request.start_beat;
        if (std::string error = image_texts(assets); !error.empty()) return error;
        step_to_beat(state, assets, start_beat);
        if (quit_requested()) return {};
        // Where the output is heard late (the browser's), the music starts as much further on,
        // so that the picture starts at b all the same.
        const double heard_late_s = app.sound_device ? sound_output_lag_ms() / 1000.0 : 0.0;
        const double position = std::max(0.0, start_beat) * 60.0 / bpm + heard_late_s;
        if (app.sound_device && Mix_FadeInMusicPos(app.music, 1, 0, position) != 0) return failure(bgm, Mix_GetError());
        state.ts_start = static_cast<double>(SDL_GetTicks()) - (start_beat + bpm_sync) * 60000.0 / bpm;
    }

    // Only now, with everything loaded, does the window appear. Mapping it (a mode switch on a
    // real display) comes after the music starts so that it adds nothing to the picture's lead.
    SDL_ShowWindow(app.window);
    app.window_shown = true;
    return {};
}

// Everything start_up does, step by step; returns the failure without the program's name. A quit
// request that came while loading ends it between steps, before any window appears.
std::string load_and_start(AppContext& app, LoopState& state, Assets& assets, const StartRequest& request) {
    const std::function<std::string()> steps[] = {
        [&] { return enter_window_system(app, request); },
        [&] { return open_window_and_gl(app, request); },
        [&] { return open_sound_and_music(app); },
        [&] { return open_fonts(app, assets); },
        [&] { return make_pass_targets(app, assets, request); },
        [&] { return load_logo_and_program(assets); },
        [&] { return start_clock(app, state, assets, request); },
    };
    for (const auto& step : steps) {
        if (std::string failed = step(); !failed.empty()) return failed;
        if (quit_requested()) return {};
    }
    return {};
}

}  // namespace

std::string start_up(AppContext& app, LoopState& state, Assets& assets, const StartRequest& request) {
    std::string failed;
    start_startup_guard();
    try {
        failed = load_and_start(app, state, assets, request);
    } catch (const std::bad_alloc&) {
        // Anywhere in start-up (a file read, a decoded picture, an imaged text): one line, not an abort.
        failed = "start-up: out of memory";
    } catch (const std::exception& e) {
        failed = failure("start-up", e.what());
    }
    startup_wait_over();
    stop_startup_guard();
    return failed.empty() ? failed : error_line(with_real_paths(failed));
}

void shut_down(AppContext& app, Assets& assets) {
    // Closing the audio device can make the sound library complain too; nothing here is ours to say.
    const int held = hold_stderr();
    // A sound device still opening on its thread keeps the audio subsystem, and with it SDL.
    const bool sdl_in_use = app.sound_left_opening;
    if (app.mixer_open) {
        Mix_HaltMusic();
        if (app.music != nullptr) Mix_FreeMusic(app.music);
        Mix_CloseAudio();
    }
    app.music = nullptr;
    app.music_bytes = {};
    app.mixer_open = false;
    if (!sdl_in_use) Mix_Quit();
    if (app.gl != nullptr) SDL_GL_DeleteContext(app.gl);
    if (app.window != nullptr) SDL_DestroyWindow(app.window);
    app.gl = nullptr;
    app.window = nullptr;
    // Fonts go before their library does; a later start-up (the tests) opens them anew.
    for (TTF_Font** slot : {&assets.font, &assets.font_vcr}) {
        if (*slot != nullptr && app.ttf_started) TTF_CloseFont(*slot);
        *slot = nullptr;
    }
    for (auto& bytes : app.font_bytes) bytes = {};
    app.window_shown = false;
    if (app.ttf_started) TTF_Quit();
    app.ttf_started = false;
    if (app.sdl_started && !sdl_in_use) SDL_Quit();
    app.sdl_started = false;
    release_stderr(held);
}
