#include "post/frame_image.hpp"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "core/gl.hpp"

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

std::string write_png(const RgbaImage& image, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return SDL_GetError();
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        // PNG rows run top-down; ours bottom-up.
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * row, row);
    }
    std::string error;
    if (IMG_SavePNG(surface, path.c_str()) != 0) error = IMG_GetError();
    SDL_FreeSurface(surface);
    return error;
}
