#pragma once
#include <cstdint>
#include <string>

#include "core/types.hpp"

// Decoded images are held to this many pixels (4096 x 4096), far above the logo's size.
inline constexpr std::uint64_t image_pixel_budget = std::uint64_t{1} << 24;

// Reads a PNG file into bottom-up RGBA; on failure returns false and says why in error. The
// size in the file's header is checked before decoding: neither side over max_side (the GL's
// texture limit, for a texture), nor more pixels than the budget.
bool load_rgba_image(const char* path, RgbaImage& out, std::string& error, int max_side = 16384);

// Loads an image into a new linear-filtered texture, left bound. On failure the texture is 0
// and error names the file and the reason. With `decoded`, the decoded picture is kept there.
TextureInfo loadImage(const char* image, std::string& error, RgbaImage* decoded = nullptr);

// A decoded picture into a new linear-filtered texture, left bound; on failure the texture is 0
// and error names `image` (the picture's file) and the GL's reason.
TextureInfo upload_texture(const RgbaImage& rgba, const char* image, std::string& error);

// The picture as it shows over black, opaque: each colour times its alpha, alpha 1. Drawn
// without blending, it shows its soft edges as blending would show them over a black screen.
RgbaImage on_black(const RgbaImage& image);

void draw_logo_lines();  // triangle outline, current colour and line width
void draw_logo(const TextureInfo& logo);  // the logo texture on its quad; leaves texture 0 bound
