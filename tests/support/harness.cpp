#include "support/harness.hpp"

#include <cstdlib>
#include <cstring>

#include <SDL_image.h>

#include "app/beat_clock.hpp"
#include "core/gl.hpp"

Harness& started_intro() {
    static Harness* harness = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        auto* h = new Harness;
        h->error = start_up(h->app, h->state, h->pass);
        return h;
    }();
    return *harness;
}

BeatState beat_at(double current_beat) {
    BeatState beat = compute_beat_state((current_beat + bpm_sync) * 60000.0 / bpm);
    // Keep the beat itself exact rather than what the millisecond round trip gives.
    beat.current_beat = current_beat;
    beat.interbeat = current_beat - static_cast<double>(static_cast<long long>(current_beat));
    beat.interbeat2 = current_beat / 2.0 - static_cast<double>(static_cast<long long>(current_beat / 2.0));
    beat.rvr_interbeat = 1.0 - beat.interbeat;
    beat.flash_beat = flash_beat_for(beat);
    return beat;
}

void set_clock(LoopState& state, std::uint32_t ticks, double current_beat) {
    state.ts_start = static_cast<double>(ticks) - (current_beat + bpm_sync) * 60000.0 / bpm;
}

RgbaImage read_back_buffer(int x, int y, int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    return image;
}

Rgba pixel_at(const RgbaImage& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

bool save_png(const RgbaImage& image, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * row, row);
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}
