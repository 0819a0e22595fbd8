#pragma once
// Timing probes around the library calls the intro makes. The bench defines these library
// functions itself, times the call, and forwards it to the real one, so that the product's own
// code runs unchanged while its time is split between text imaging, pixel transfers and the rest.
#include <chrono>
#include <cstdint>

using probe_clock = std::chrono::steady_clock;

struct Probe {
    // Accumulated since the last reset, in nanoseconds.
    std::int64_t text_ns = 0;         // TTF_RenderUTF8_*, TTF_OpenFontRW/CloseFont: imaging the text
    std::int64_t draw_pixels_ns = 0;  // glDrawPixels: the GL taking in a text block
    std::int64_t read_pixels_ns = 0;  // glReadPixels: waits for the scene to be drawn, then copies it out
    std::int64_t tex_image_ns = 0;    // glTexImage2D: the captured frame back into a texture
    int read_pixels_calls = 0;
    probe_clock::time_point first_read_pixels{};  // where the tape pass begins
    // Start-up marks (set once).
    probe_clock::time_point first_font_open{};  // start-up opens the first font
    probe_clock::time_point play_music{};       // start-up starts the music
    std::uint32_t play_music_ticks = 0;         // SDL tick count as the music starts
    std::int64_t image_load_ns = 0;             // IMG_LoadTyped_RW: the logo decoded
    std::int64_t shader_build_ns = 0;           // glCompileShader + glLinkProgram
    std::int64_t font_open_ns = 0;              // TTF_OpenFontRW
    std::int64_t show_window_ns = 0;            // SDL_ShowWindow: the window mapped on the display
    bool font_opened = false;
    bool music_started = false;

    void reset_frame() {
        text_ns = draw_pixels_ns = read_pixels_ns = tex_image_ns = 0;
        read_pixels_calls = 0;
    }
};

extern Probe probe;
