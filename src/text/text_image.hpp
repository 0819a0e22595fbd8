#pragma once
#include <string>

#include <SDL_ttf.h>

#include "core/types.hpp"

// The size every font is opened at.
inline constexpr int text_point_size = 64;

// Bounds of any text image at that size: a few lines of the 1080-row picture high, and at most
// one and a half ems a character wide (the design's texts average well under one em), so that the
// longest message stays within what the picture can show over its run and a font whose metrics
// are damaged cannot ask for gigabytes.
inline constexpr int text_image_max_height = 4 * text_point_size;
long text_image_max_width(const std::string& text);

// Empty when the font's line height, ascent and descent at text_point_size are within the
// bounds above; otherwise the reason, to be reported with the font's file.
std::string font_metrics_problem(TTF_Font* face);

enum class TextMode {
    boxed,        // white glyphs on an opaque black box
    see_through,  // white, alpha = glyph coverage
};

// The font library's image of text: 8-bit palette (boxed) or 32-bit (see-through).
// NULL for empty text, which has no width, and for text whose measured size is outside the
// bounds above (the reason is then the font library's error, TTF_GetError). The caller frees it
// with SDL_FreeSurface.
SDL_Surface* render_text_surface(TTF_Font* face, const std::string& text, TextMode mode);

// Converts the window [x, x + width) x [y, y + height) of a rendered surface (y counted from
// the top, as the surface stores it) to bottom-up RGBA. The window is clipped to the surface.
RgbaImage crop_to_rgba(SDL_Surface* surface, int x, int y, int width, int height);

// Renders text and converts it to bottom-up RGBA. Empty text gives an empty image.
RgbaImage render_text_image(TTF_Font* face, const std::string& text, TextMode mode);

// The coverage (alpha) of a see-through image; its colour is white wherever it covers anything.
CoverageImage coverage_of(const RgbaImage& see_through);

// Renders see-through text and keeps its coverage alone: render_text_image's alpha, made one
// row at a time so that the full RGBA image never exists. Empty text gives an empty image.
CoverageImage render_text_coverage(TTF_Font* face, const std::string& text);

// Draws an image with glDrawPixels at the raster position (x, y, z) under the current transform.
void draw_rgba_image(const RgbaImage& image, double x, double y, double z);

// Renders text and draws it with glDrawPixels at the raster position (x, y, z).
void draw_text_block(TTF_Font* face, const std::string& text, TextMode mode, double x, double y, double z);
