#include "geometry/logo.hpp"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "core/gl.hpp"

TextureInfo logo_tex;

bool load_rgba_image(const char* path, RgbaImage& out, std::string& error) {
    SDL_Surface* loaded = IMG_Load(path);
    if (loaded == nullptr) {
        error = IMG_GetError();
        return false;
    }
    // ABGR8888 is R, G, B, A in memory on little-endian machines; RGBA32 names that on any machine.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        error = SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    const std::size_t row_bytes = static_cast<std::size_t>(rgba->w) * 4;
    out.pixels.resize(row_bytes * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        // The file's top row becomes the last row in memory: texture coordinate t = 0 is the bottom.
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(rgba->h - 1 - y) * row_bytes,
                    src + static_cast<std::size_t>(y) * rgba->pitch, row_bytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

TextureInfo loadImage(const char* image, std::string& error) {
    RgbaImage rgba;
    if (!load_rgba_image(image, rgba, error)) {
        error = std::string("zuno-vesk-12: ") + image + ": " + error;
        return {};
    }
    TextureInfo info;
    glGenTextures(1, &info.texture);
    glBindTexture(GL_TEXTURE_2D, info.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.width, rgba.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.pixels.data());
    info.width = rgba.width;
    info.height = rgba.height;
    return info;
}

void draw_logo_lines() {
    glBegin(GL_LINES);
    glVertex3d(0.0, 1.0, 0.0);
    glVertex3d(1.0, 1.0, 0.0);
    glVertex3d(0.0, 1.0, 0.0);
    glVertex3d(0.5, 1.5, 0.0);
    glVertex3d(0.5, 1.5, 0.0);
    glVertex3d(1.0, 1.0, 0.0);
    glEnd();
}

void draw_logo() {
    // Fixed width of 2 units; the height follows the image's proportions.
    const double aspect = static_cast<double>(logo_tex.width) / static_cast<double>(logo_tex.height);
    const double half_height = 1.0 / aspect;
    glBindTexture(GL_TEXTURE_2D, logo_tex.texture);
    glBegin(GL_QUADS);
    glColor3d(1.0, 1.0, 1.0);
    glTexCoord2d(0.0, 0.0);
    glVertex3d(-1.0, -half_height, 0.0);
    glTexCoord2d(1.0, 0.0);
    glVertex3d(1.0, -half_height, 0.0);
    glTexCoord2d(1.0, 1.0);
    glVertex3d(1.0, half_height, 0.0);
    glTexCoord2d(0.0, 1.0);
    glVertex3d(-1.0, half_height, 0.0);
    glEnd();
    // Untextured shapes drawn after the logo rely on texture 0.
    glBindTexture(GL_TEXTURE_2D, 0);
}
