/*
 * Turns strings into pixel images with SDL_ttf and draws them with glDrawPixels. Rendering goes
 * through render_text_surface, which measures the text first and reports a refusal as the font
 * library's error. crop_to_rgba then converts the surface to packed RGBA with the bottom row
 * first, the order glDrawPixels expects. render_text_coverage converts row by row and keeps only
 * alpha, one byte per pixel instead of four. Both free the surface they rendered, so the images
 * own their pixels.
 */
#include "text/text_image.hpp"

#include <algorithm>
#include <cstdint>

#include "core/gl.hpp"

namespace {

// Opaque white for both modes: SDL_ttf 2.20 multiplies the foreground's alpha into the coverage
// of blended text, so anything below 255 would thin the glyphs out.
constexpr SDL_Color text_white = {255, 255, 255, 255};
constexpr SDL_Color box_black = {0, 0, 0, 255};

// Cuts one channel out of a pixel and widens it to 8 bits; loss is the number of bits the channel
// falls short of 8. With mask 0x00ff0000, shift 16 and loss 0, pixel 0x80402010 gives 0x40.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask, std::uint8_t shift, std::uint8_t loss) {
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) << loss);
}

// Fills `image` (already sized) from a locked surface; rows flip on the way.
void copy_window(const SDL_Surface* surface, int x0, int y0, RgbaImage& image) {
    const SDL_PixelFormat* f = surface->format;
    const auto* base = static_cast<const std::uint8_t*>(surface->pixels);
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
    for (int row = 0; row < image.height; ++row) {
        // Rows are stepped by pitch, not by width, because a surface may pad its rows.
        const std::uint8_t* src = base + static_cast<std::size_t>(y0 + row) * surface->pitch;
        // In an image 3 rows high, the window's row 0 lands in row 2.
        std::uint8_t* dst = image.pixels.data() + static_cast<std::size_t>(image.height - 1 - row) * row_bytes;
        if (f->BytesPerPixel == 1) {
            const SDL_Color* colours = f->palette->colors;
            for (int col = 0; col < image.width; ++col, dst += 4) {
                const SDL_Color& c = colours[src[x0 + col]];
                dst[0] = c.r;
                dst[1] = c.g;
                dst[2] = c.b;
                dst[3] = 255;  // a palette image is opaque everywhere
            }
        } else {
            // x0 is added after the cast, so it counts whole pixels and not bytes.
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(src) + x0;
            for (int col = 0; col < image.width; ++col, dst += 4) {
                const std::uint32_t p = pixels[col];
                dst[0] = channel(p, f->Rmask, f->Rshift, f->Rloss);
                dst[1] = channel(p, f->Gmask, f->Gshift, f->Gloss);
                dst[2] = channel(p, f->Bmask, f->Bshift, f->Bloss);
                // A format without an alpha mask would yield 0 and make the image invisible when
                // blended, so it counts as opaque.
                dst[3] = f->Amask != 0 ? channel(p, f->Amask, f->Ashift, f->Aloss) : 255;
            }
        }
    }
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
std::size_t code_points(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// The text as a reader finds it in a message: without the leading spaces, cut short.
std::string quoted(const std::string& text) {
    // For a text of spaces alone the search gives npos; the minimum turns it into the size, and
    // substr returns an empty string instead of throwing.
    const std::size_t first = std::min(text.find_first_not_of(' '), text.size());
    std::string shown = text.substr(first, 24);
    if (text.size() - first > shown.size()) shown += "...";
    return "\"" + shown + "\"";
}

// Empty when `text` measures within the bounds of a text image; otherwise the reason.
std::string text_size_problem(TTF_Font* face, const std::string& text) {
    int width = 0, height = 0;
    if (TTF_SizeUTF8(face, text.c_str(), &width, &height) != 0) return TTF_GetError();
    const long max_width = text_image_max_width(text);
    // Negative sizes are refused as well, since they would slip under the upper bounds.
    if (width >= 0 && height >= 0 && width <= max_width && height <= text_image_max_height) return {};
    return "damaged font metrics: text " + quoted(text) + " would be imaged " + std::to_string(width) + "x" +
           std::to_string(height) + " pixels at size " + std::to_string(text_point_size) + " (at most " +
           std::to_string(max_width) + "x" + std::to_string(text_image_max_height) + ")";
}

}  // namespace

long text_image_max_width(const std::string& text) {
    // Ten characters may be 10 * 64 * 3 / 2 + 64 = 1024 pixels wide.
    return static_cast<long>(code_points(text)) * text_point_size * 3 / 2 + text_point_size;
}

std::string font_metrics_problem(TTF_Font* face) {
    const int height = TTF_FontHeight(face);
    const int ascent = TTF_FontAscent(face);
    const int descent = TTF_FontDescent(face);
    const int bound = text_image_max_height;
    // Ascent and descent are checked on both sides of zero because descent is normally negative;
    // the line height must be positive.
    if (height > 0 && height <= bound && ascent >= -bound && ascent <= bound && descent >= -bound && descent <= bound)
        return {};
    return "damaged font metrics: a line " + std::to_string(height) + " pixels high (ascent " + std::to_string(ascent) +
           ", descent " + std::to_string(descent) + ") at size " + std::to_string(text_point_size) + "; at most " +
           std::to_string(bound);
}

SDL_Surface* render_text_surface(TTF_Font* face, const std::string& text, TextMode mode) {
    // No error is set on this path, so TTF_GetError may still hold an older message.
    if (face == nullptr || text.empty()) return nullptr;
    // Measured before anything is imaged: the font library makes the image as large as it measures.
    if (const std::string problem = text_size_problem(face, text); !problem.empty()) {
        // The reason contains the text itself; passing it through "%s" keeps a percent sign in it
        // from being read as a format.
        TTF_SetError("%s", problem.c_str());
        return nullptr;
    }
    if (mode == TextMode::boxed) return TTF_RenderUTF8_Shaded(face, text.c_str(), text_white, box_black);
    return TTF_RenderUTF8_Blended(face, text.c_str(), text_white);
}

RgbaImage crop_to_rgba(SDL_Surface* surface, int x, int y, int width, int height) {
    RgbaImage image;
    if (surface == nullptr) return image;
    // Each end is clamped no lower than its start, so the size cannot go negative. On a surface
    // 100 wide, x = -10 with width 30 gives columns 0 to 20, and x = 90 gives 90 to 100.
    const int x0 = std::clamp(x, 0, surface->w);
    const int y0 = std::clamp(y, 0, surface->h);
    const int x1 = std::clamp(x + width, x0, surface->w);
    const int y1 = std::clamp(y + height, y0, surface->h);
    if (x1 == x0 || y1 == y0) return image;

    // Palette and 32-bit images are read directly; anything else goes through a 32-bit copy.
    SDL_Surface* source = surface;
    if (surface->format->BytesPerPixel != 1 && surface->format->BytesPerPixel != 4) {
        // The copy belongs to this function and is freed before it returns; the caller's surface
        // is left alone.
        source = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        if (source == nullptr) return image;
    }
    // Without a palette there are no colours to look up, and copy_window would read through a null
    // pointer.
    if (source->format->BytesPerPixel == 1 && source->format->palette == nullptr) {
        if (source != surface) SDL_FreeSurface(source);
        return image;
    }

    // copy_window takes its loop bounds from the image, so size and storage must be set before it
    // runs.
    image.width = x1 - x0;
    image.height = y1 - y0;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    const bool locked = SDL_MUSTLOCK(source) && SDL_LockSurface(source) == 0;
    copy_window(source, x0, y0, image);
    if (locked) SDL_UnlockSurface(source);
    if (source != surface) SDL_FreeSurface(source);
    return image;
}

RgbaImage render_text_image(TTF_Font* face, const std::string& text, TextMode mode) {
    SDL_Surface* surface = render_text_surface(face, text, mode);
    if (surface == nullptr) return {};
    RgbaImage image = crop_to_rgba(surface, 0, 0, surface->w, surface->h);
    SDL_FreeSurface(surface);
    return image;
}

CoverageImage coverage_of(const RgbaImage& see_through) {
    CoverageImage image{see_through.width, see_through.height, {}};
    image.alpha.resize(see_through.pixels.size() / 4);
    // Alpha is the fourth byte of each pixel: for pixel 2 that is byte 11.
    for (std::size_t i = 0; i < image.alpha.size(); ++i) image.alpha[i] = see_through.pixels[i * 4 + 3];
    return image;
}

CoverageImage render_text_coverage(TTF_Font* face, const std::string& text) {
    SDL_Surface* surface = render_text_surface(face, text, TextMode::see_through);
    if (surface == nullptr) return {};
    CoverageImage image;
    image.alpha.reserve(static_cast<std::size_t>(surface->w) * surface->h);
    for (int row = surface->h - 1; row >= 0; --row) {  // bottom-up
        // A window one row high has nothing to flip, so walking up from the surface's last row is
        // what puts the bottom row first.
        const RgbaImage line = crop_to_rgba(surface, 0, row, surface->w, 1);
        const CoverageImage part = coverage_of(line);
        image.alpha.insert(image.alpha.end(), part.alpha.begin(), part.alpha.end());
    }
    image.width = surface->w;
    image.height = surface->h;
    SDL_FreeSurface(surface);
    return image;
}

void draw_rgba_image(const RgbaImage& image, double x, double y, double z) {
    // The raster position is set even for an empty image. If the point falls outside the view
    // volume, the GL marks the position invalid and drops the whole image.
    glRasterPos3d(x, y, z);
    if (image.width == 0 || image.height == 0) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Relies on the row length and skip settings being 0, which is why draw_scroller resets them
    // after its own drawing.
    glDrawPixels(image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
}

// Renders the text anew on every call and keeps nothing; a failed rendering only moves the raster
// position.
void draw_text_block(TTF_Font* face, const std::string& text, TextMode mode, double x, double y, double z) {
    draw_rgba_image(render_text_image(face, text, mode), x, y, z);
}
