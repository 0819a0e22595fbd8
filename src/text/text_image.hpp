#pragma once
#include <string>

#include <SDL_ttf.h>

#include "core/types.hpp"

enum class TextMode {
    boxed,        // white glyphs on an opaque black box
    see_through,  // white, alpha = glyph coverage
};

// The font library's image of text: 8-bit palette (boxed) or 32-bit (see-through).
// NULL for empty text, which has no width. The caller frees it with SDL_FreeSurface.
SDL_Surface* render_text_surface(TTF_Font* face, const std::string& text, TextMode mode);

// Converts the window [x, x + width) x [y, y + height) of a rendered surface (y counted from
// the top, as the surface stores it) to bottom-up RGBA. The window is clipped to the surface.
RgbaImage crop_to_rgba(SDL_Surface* surface, int x, int y, int width, int height);

// Renders text and converts it to bottom-up RGBA. Empty text gives an empty image.
RgbaImage render_text_image(TTF_Font* face, const std::string& text, TextMode mode);

// Draws an image with glDrawPixels at the raster position (x, y, z) under the current transform.
void draw_rgba_image(const RgbaImage& image, double x, double y, double z);

// Renders text and draws it with glDrawPixels at the raster position (x, y, z).
void draw_text_block(TTF_Font* face, const std::string& text, TextMode mode, double x, double y, double z);
