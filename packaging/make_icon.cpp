// Makes the desktop icon from the logo: the logo's visible part (below 48 pixels its first
// letter), scaled to fit a dark rounded square of the given size. Run at build time: zuno-make-icon <logo.png> <icon.png> <size>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <SDL.h>
#include <SDL_image.h>

namespace {

std::uint8_t* pixel(SDL_Surface* surface, int x, int y) {
    return static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch + x * 4;
}

// The smallest rectangle holding every pixel that is at least half opaque: the letters, not
// the faint glow and lens flare around them.
SDL_Rect visible_part(SDL_Surface* logo) {
    int left = logo->w, right = -1, top = logo->h, bottom = -1;
    for (int y = 0; y < logo->h; ++y) {
        for (int x = 0; x < logo->w; ++x) {
            if (pixel(logo, x, y)[3] < 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {0, 0, logo->w, logo->h};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Whether a row holds any fully opaque pixel: the letters' bodies, not their glow, which runs
// from one line of the logo into the next.
bool row_has_letters(SDL_Surface* logo, int y, int left, int right) {
    for (int x = left; x <= right; ++x)
        if (pixel(logo, x, y)[3] == 255) return true;
    return false;
}

// The start of the logo's top line, a square as tall as the line (the "Z"): at 16 and 32 pixels
// the whole logo shrinks to a blur, one letter stays a shape. The whole visible part if the logo
// has no second line.
SDL_Rect first_letter(SDL_Surface* logo, SDL_Rect part) {
    const int right = part.x + part.w - 1;
    int top = part.y;
    while (top < part.y + part.h && !row_has_letters(logo, top, part.x, right)) ++top;
    // The chrome letters have see-through stripes; the gap between the lines is wider.
    const int line_gap = std::max(2, part.h / 24);
    int bottom = top, empty = 0;
    for (int y = top + 1; y < part.y + part.h && empty < line_gap; ++y) {
        if (row_has_letters(logo, y, part.x, right)) {
            bottom = y;
            empty = 0;
        } else {
            ++empty;
        }
    }
    const int height = bottom - top + 1;
    // The letters lean forward: a little wider than tall holds the whole "Z".
    const int width = height * 9 / 8;
    if (empty < line_gap || height < 8 || width > part.w) return part;
    return {part.x, top, width, height};
}

// Bilinear scaling blurs less than it loses when it shrinks by at most half a step at a time.
SDL_Surface* shrink(SDL_Surface* source, SDL_Rect part, int width, int height) {
    SDL_Surface* current = SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, &part, current, nullptr);
    while (current->w > 2 * width || current->h > 2 * height) {
        const int w = std::max(width, current->w / 2), h = std::max(height, current->h / 2);
        SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_SoftStretchLinear(current, nullptr, half, nullptr);
        SDL_FreeSurface(current);
        current = half;
    }
    SDL_Surface* done = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_SoftStretchLinear(current, nullptr, done, nullptr);
    SDL_FreeSurface(current);
    return done;
}

// Night-blue square with rounded corners, the backdrop the neon logo was drawn for.
void fill_backdrop(SDL_Surface* icon) {
    const int size = icon->w;
    const double radius = size / 6.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance outside the rounded outline, antialiased over one pixel.
            const double cx = std::clamp(x + 0.5, radius, size - radius);
            const double cy = std::clamp(y + 0.5, radius, size - radius);
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double outside = SDL_sqrt(dx * dx + dy * dy) - radius;
            const double coverage = std::clamp(0.5 - outside, 0.0, 1.0);
            std::uint8_t* p = pixel(icon, x, y);
            p[0] = 20;
            p[1] = 10;
            p[2] = 48;
            p[3] = static_cast<std::uint8_t>(coverage * 255.0 + 0.5);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <logo.png> <icon.png> <size>\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[3]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "zuno-make-icon: size %s: not between 16 and 1024\n", argv[3]);
        return 2;
    }
    SDL_Surface* loaded = IMG_Load(argv[1]);
    if (loaded == nullptr) {
        std::fprintf(stderr, "zuno-make-icon: %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    SDL_Surface* logo = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);

    const SDL_Rect whole = visible_part(logo);
    const SDL_Rect part = size < 48 ? first_letter(logo, whole) : whole;
    const double room = size * 0.9;
    const double scale = std::min(room / part.w, room / part.h);
    const int w = std::max(1, static_cast<int>(part.w * scale + 0.5));
    const int h = std::max(1, static_cast<int>(part.h * scale + 0.5));
    SDL_Surface* small = shrink(logo, part, w, h);
    SDL_FreeSurface(logo);

    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    fill_backdrop(icon);
    SDL_Rect place = {(size - w) / 2, (size - h) / 2, w, h};
    SDL_SetSurfaceBlendMode(small, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(small, nullptr, icon, &place);
    SDL_FreeSurface(small);

    const int saved = IMG_SavePNG(icon, argv[2]);
    SDL_FreeSurface(icon);
    if (saved != 0) {
        std::fprintf(stderr, "zuno-make-icon: %s: %s\n", argv[2], IMG_GetError());
        return 1;
    }
    return 0;
}
