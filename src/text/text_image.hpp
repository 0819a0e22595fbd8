#pragma once
#include <string>

#include <SDL_ttf.h>

#include "core/types.hpp"

// Open fonts, set at start-up and read by the drawing functions.
extern TTF_Font* font;      // scrollers, "data/rocketrinder.ttf" at 64
extern TTF_Font* font_vcr;  // tape screen, "data/vcr.ttf" at 64

enum class TextMode {
    boxed,        // white glyphs on an opaque black box
    see_through,  // white, alpha = glyph coverage
};

// Renders text and converts it to bottom-up RGBA. Empty text gives an empty image.
RgbaImage render_text_image(TTF_Font* face, const std::string& text, TextMode mode);

// Renders text and draws it with glDrawPixels at the raster position (x, y, z).
void draw_text_block(TTF_Font* face, const std::string& text, TextMode mode, double x, double y, double z);
