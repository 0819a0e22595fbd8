#pragma once
// Reading back what has been drawn and writing pictures: for the tools and the tests, which look
// at frames; the intro itself writes no files.
#include <string>

#include "core/types.hpp"
#include "post/tape_pass.hpp"

// The back buffer's pixels in [x, x + width) x [y, y + height) as RGBA, bottom row first.
RgbaImage read_back_buffer(int x = 0, int y = 0, int width = capture_width, int height = capture_height);

// Writes a bottom-up RGBA image as PNG; empty string or the reason it failed. A file that could
// not be written whole (full disk, closed pipe) is a failure.
std::string write_png(const RgbaImage& image, const std::string& path);
