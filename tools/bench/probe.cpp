/*
 * Stands in for a set of SDL, SDL_ttf, SDL_mixer, SDL_image and OpenGL functions by defining them
 * under their own names with C linkage, so that the program's calls land here first. A wrapper
 * finds the library's definition on its first call, keeps the pointer in a static local, and
 * forwards the arguments and result unchanged. Elapsed times and start-up marks go into the one
 * global probe, which has no locking, so the timed calls have to come from one thread. Shader
 * compiling and linking take another path: their wrappers are handed out as pointers when the
 * program looks those names up.
 */
#include "probe.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include "core/gl.hpp"

Probe probe;

namespace {

// The library's own definition, the next one after this executable in the lookup order.
template <typename Fn>
Fn real(const char* name) {
    // RTLD_NEXT skips this executable; a default lookup would find the wrapper itself and recurse
    // without end.
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "zuno-bench: cannot find %s: %s\n", name, dlerror());
        std::abort();
    }
    // Nothing checks the cast, so Fn must match the library's signature exactly.
    return reinterpret_cast<Fn>(symbol);
}

std::int64_t since(probe_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(probe_clock::now() - t0).count();
}

// Both pointers are filled in by SDL_GL_GetProcAddress before it gives out the matching wrapper,
// so the wrappers call them without a null test.
PFNGLCOMPILESHADERPROC real_compile_shader = nullptr;
PFNGLLINKPROGRAMPROC real_link_program = nullptr;

void APIENTRY timed_compile_shader(GLuint shader) {
    const auto t0 = probe_clock::now();
    real_compile_shader(shader);
    probe.shader_build_ns += since(t0);
}

void APIENTRY timed_link_program(GLuint program) {
    const auto t0 = probe_clock::now();
    real_link_program(program);
    probe.shader_build_ns += since(t0);
}

}  // namespace

extern "C" {

SDL_Surface* TTF_RenderUTF8_Shaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg) {
    static auto fn = real<SDL_Surface* (*)(TTF_Font*, const char*, SDL_Color, SDL_Color)>("TTF_RenderUTF8_Shaded");
    const auto t0 = probe_clock::now();
    SDL_Surface* surface = fn(font, text, fg, bg);
    probe.text_ns += since(t0);
    return surface;
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
    static auto fn = real<SDL_Surface* (*)(TTF_Font*, const char*, SDL_Color)>("TTF_RenderUTF8_Blended");
    const auto t0 = probe_clock::now();
    SDL_Surface* surface = fn(font, text, fg);
    probe.text_ns += since(t0);
    return surface;
}

TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize) {
    static auto fn = real<TTF_Font* (*)(SDL_RWops*, int, int)>("TTF_OpenFontRW");
    const auto t0 = probe_clock::now();
    // The mark takes t0, read before the font is opened, and later opens leave it alone.
    if (!probe.font_opened) {
        probe.font_opened = true;
        probe.first_font_open = t0;
    }
    TTF_Font* font = fn(src, freesrc, ptsize);
    probe.text_ns += since(t0);
    // Opening counts in both totals: an open of 5 ms adds about 5,000,000 to each, so the two must
    // not be summed. reset_frame clears text_ns but keeps this one.
    probe.font_open_ns += since(t0);
    return font;
}

void TTF_CloseFont(TTF_Font* font) {
    static auto fn = real<void (*)(TTF_Font*)>("TTF_CloseFont");
    const auto t0 = probe_clock::now();
    fn(font);
    probe.text_ns += since(t0);
}

int Mix_PlayMusic(Mix_Music* music, int loops) {
    static auto fn = real<int (*)(Mix_Music*, int)>("Mix_PlayMusic");
    if (!probe.music_started) {
        probe.music_started = true;
        // The same moment is read on both clocks, before playback is requested, so that
        // steady-clock times and SDL ticks can be related.
        probe.play_music = probe_clock::now();
        probe.play_music_ticks = SDL_GetTicks();
    }
    return fn(music, loops);
}

void SDL_ShowWindow(SDL_Window* window) {
    static auto fn = real<void (*)(SDL_Window*)>("SDL_ShowWindow");
    const auto t0 = probe_clock::now();
    fn(window);
    probe.show_window_ns += since(t0);
}

SDL_Surface* IMG_LoadTyped_RW(SDL_RWops* src, int freesrc, const char* type) {
    static auto fn = real<SDL_Surface* (*)(SDL_RWops*, int, const char*)>("IMG_LoadTyped_RW");
    const auto t0 = probe_clock::now();
    SDL_Surface* surface = fn(src, freesrc, type);
    probe.image_load_ns += since(t0);
    return surface;
}

// GL entry points above 1.1 reach the program as pointers from SDL_GL_GetProcAddress (see
// core/gl.hpp), so the two shader-build calls are timed by handing out wrappers for them.
void* SDL_GL_GetProcAddress(const char* proc) {
    static auto fn = real<void* (*)(const char*)>("SDL_GL_GetProcAddress");
    void* found = fn(proc);
    // Passing null on keeps a missing function visible to the caller; a wrapper returned here
    // would have nothing to call.
    if (found == nullptr) return nullptr;
    if (std::strcmp(proc, "glCompileShader") == 0) {
        real_compile_shader = reinterpret_cast<PFNGLCOMPILESHADERPROC>(found);
        return reinterpret_cast<void*>(&timed_compile_shader);
    }
    if (std::strcmp(proc, "glLinkProgram") == 0) {
        real_link_program = reinterpret_cast<PFNGLLINKPROGRAMPROC>(found);
        return reinterpret_cast<void*>(&timed_link_program);
    }
    return found;
}

void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
    static auto fn = real<void (*)(GLsizei, GLsizei, GLenum, GLenum, const void*)>("glDrawPixels");
    // Covers only the time spent inside the call; work the driver queues for later is not in it.
    const auto t0 = probe_clock::now();
    fn(width, height, format, type, pixels);
    probe.draw_pixels_ns += since(t0);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    static auto fn = real<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>("glReadPixels");
    const auto t0 = probe_clock::now();
    // The count is tested before it goes up, so only the first read after a reset_frame sees 0 and
    // sets the mark; the second sees 1.
    if (probe.read_pixels_calls++ == 0) probe.first_read_pixels = t0;
    fn(x, y, width, height, format, type, pixels);
    probe.read_pixels_ns += since(t0);
}

void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    static auto fn = real<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>(
        "glTexImage2D");
    const auto t0 = probe_clock::now();
    fn(target, level, internal_format, width, height, border, format, type, pixels);
    probe.tex_image_ns += since(t0);
}

}  // extern "C"
