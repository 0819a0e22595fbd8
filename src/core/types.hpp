#pragma once
#include <cstdint>
#include <vector>

// The picture's size in pixels: what the scenes draw and the tape pass makes, whatever the
// window's size.
constexpr int capture_width = 1920;
constexpr int capture_height = 1080;

// A size in pixels: a window's drawable area, as the window system has it now.
struct PixelSize {
    int width = capture_width;
    int height = capture_height;
};

// A window of exactly the picture's size, as the tools and tests make.
inline constexpr PixelSize picture_size{capture_width, capture_height};

// The frame's time values, computed once per frame by the frame loop and read by every scene.
struct BeatState {
    double current_millis = 0.0;  // milliseconds since ts_start
    double current_beat = 0.0;
    double interbeat = 0.0;       // fractional part of the beat (negative below beat 0)
    double interbeat2 = 0.0;      // fractional part of beat / 2
    double rvr_interbeat = 0.0;   // 1 - interbeat
    double flash_beat = 0.0;      // rvr_interbeat inside the pulse windows, else 0
    double distortion = 0.0;      // the tape pass's heavy distortion: 1 inside its window, else 0
    bool operator==(const BeatState&) const = default;
};

// Tightly packed 8-bit RGBA, rows bottom-up (first row in memory is the bottom of the picture),
// the order glDrawPixels and glTexImage2D expect.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// White see-through text kept as its coverage alone: one byte a pixel, the alpha, rows bottom-up.
// Drawn, it is white with that alpha, as the full RGBA image would be at a quarter of the memory.
struct CoverageImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
};

// A rectangle of an image's texels, [x0, x1) by [y0, y1), rows counted from the bottom.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const TexelRect&) const = default;
};

// A rectangle at z = 0 of the scenes' model space (the frame's base transform), from (x0, y0) to
// (x1, y1); empty unless x1 > x0 and y1 > y0.
struct ModelRect {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    bool empty() const { return !(x1 > x0 && y1 > y0); }
};

// A GL texture name with the pixel size of its image, and the part of it that shows when drawn
// (geometry/shown_texels.hpp): the whole image while it is empty, as it starts.
struct TextureInfo {
    unsigned int texture = 0;
    int width = 0;
    int height = 0;
    TexelRect shown;
};
