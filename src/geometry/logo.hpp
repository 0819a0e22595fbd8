#pragma once
#include <string>

#include "core/types.hpp"

extern TextureInfo logo_tex;  // the logo image, loaded at start-up

// Reads an image file into bottom-up RGBA; on failure returns false and says why in error.
bool load_rgba_image(const char* path, RgbaImage& out, std::string& error);

// Loads an image into a new linear-filtered texture, left bound. On failure the texture is 0
// and error names the file and the reason.
TextureInfo loadImage(const char* image, std::string& error);

void draw_logo_lines();  // triangle outline, current colour and line width
void draw_logo();        // logo_tex on its quad; leaves texture 0 bound
