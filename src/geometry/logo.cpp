/*
 * Turns a PNG file into a bottom-up RGBA picture and then into a GL texture, and draws the logo
 * from it. Loading runs from cheap checks to costly ones: file size cap, header size against side
 * and pixel limits, inflated data size, and only then the decode. Failures come back through an
 * error string, with the file's name added on the texture path. The texture functions and the
 * draws need a current GL context, while load_rgba_image makes no GL calls.
 */
#include "geometry/logo.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "core/data_files.hpp"
#include "core/gl.hpp"
#include "core/png_data.hpp"
#include "geometry/shown_texels.hpp"

namespace {

bool decode_png(const std::vector<unsigned char>& bytes, std::uint32_t width, std::uint32_t height, RgbaImage& out,
                std::string& error) {
    // The stream reads bytes in place without copying. The 1 passed to IMG_LoadTyped_RW makes it
    // close the stream, on failure too, so no path here frees source.
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = source != nullptr ? IMG_LoadTyped_RW(source, 1, "PNG") : nullptr;
    if (loaded == nullptr) {
        error = source != nullptr ? IMG_GetError() : SDL_GetError();
        return false;
    }
    // The caller's limits were checked against the header's size, so a picture that decodes to
    // another size has not passed them and is refused.
    if (static_cast<std::uint32_t>(loaded->w) != width || static_cast<std::uint32_t>(loaded->h) != height) {
        SDL_FreeSurface(loaded);
        error = "damaged PNG: decoded size differs from its header";
        return false;
    }
    // ABGR8888 is R, G, B, A in memory on little-endian machines; RGBA32 names that on any machine.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a separate surface, so the loaded one goes here whether or not that
    // worked.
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
    // Rows are copied one by one because SDL may pad them: the source steps by pitch, the output
    // by row_bytes. With three rows, y = 0 lands in row 2 and y = 2 in row 0.
    for (int y = 0; y < rgba->h; ++y) {
        // The file's top row becomes the last row in memory: texture coordinate t = 0 is the bottom.
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(rgba->h - 1 - y) * row_bytes,
                    src + static_cast<std::size_t>(y) * rgba->pitch, row_bytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace

bool load_rgba_image(const char* path, RgbaImage& out, std::string& error, int max_side) {
    std::vector<unsigned char> bytes;
    if (!read_data_file(path, image_file_cap, bytes, error)) return false;
    std::uint32_t width = 0, height = 0;
    if (!png_size(bytes, width, height, error)) return false;
    // Refused before decoding: a few hundred bytes of PNG can declare gigabytes of pixels.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // A negative limit is raised to 0 first; cast directly to unsigned it would become huge and
    // let every size through.
    if (width > static_cast<std::uint32_t>(std::max(max_side, 0)) || height > static_cast<std::uint32_t>(std::max(max_side, 0))) {
        error = "image of " + size + " pixels is larger than the GL's texture size limit of " + std::to_string(max_side);
        return false;
    }
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the budget.
    if (std::uint64_t{width} * height > image_pixel_budget) {
        error = "image of " + size + " pixels is more than the " + std::to_string(image_pixel_budget) +
                " pixels allowed";
        return false;
    }
    try {
        // The decoder inflates all the image data there is: refused here when that is more than
        // the picture's rows hold.
        if (std::string problem = png_data_problem(bytes); !problem.empty()) {
            error = problem;
            return false;
        }
        return decode_png(bytes, width, height, out, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory decoding the image";
        return false;
    }
}

TextureInfo loadImage(const char* image, std::string& error, RgbaImage* decoded) {
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    RgbaImage rgba;
    if (!load_rgba_image(image, rgba, error, max_side)) {
        error = std::string(image) + ": " + error;
        return {};
    }
    TextureInfo info = upload_texture(rgba, image, error);
    // Moved only after the upload has read the pixels; on failure the caller's picture stays
    // untouched.
    if (decoded != nullptr && info.texture != 0) *decoded = std::move(rgba);
    return info;
}

RgbaImage on_black(const RgbaImage& image) {
    RgbaImage out = image;
    for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
        const unsigned alpha = out.pixels[i + 3];
        // Adding 127 rounds to nearest instead of down: colour 100 at alpha 127 gives 12827 / 255
        // = 50, where plain division would give 49.
        for (std::size_t c = 0; c < 3; ++c) out.pixels[i + c] = static_cast<std::uint8_t>((out.pixels[i + c] * alpha + 127) / 255);
        out.pixels[i + 3] = 255;
    }
    return out;
}

TextureInfo upload_texture(const RgbaImage& rgba, const char* image, std::string& error) {
    TextureInfo info;
    glGenTextures(1, &info.texture);
    glBindTexture(GL_TEXTURE_2D, info.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Earlier errors are not this upload's; the count is bounded in case the GL keeps reporting one.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.width, rgba.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.pixels.data());
    if (const GLenum gl_error = glGetError(); gl_error != GL_NO_ERROR) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &info.texture);
        const auto* text = reinterpret_cast<const char*>(gluErrorString(gl_error));
        error = std::string(image) + ": texture upload failed: " +
                (text != nullptr ? text : "GL error " + std::to_string(gl_error));
        return {};
    }
    info.width = rgba.width;
    // The shown part stays empty here, which draws as the whole image until a caller sets it.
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

// Needs a loaded texture, since a height of 0 gives no usable aspect. A 400 x 200 image has aspect
// 2, so its half height is 0.5 and the quad is 2 by 1.
void draw_logo(const TextureInfo& logo) {
    // Fixed width of 2 units; the height follows the image's proportions.
    const double aspect = static_cast<double>(logo.width) / static_cast<double>(logo.height);
    draw_image_quad(logo, 1.0, 1.0 / aspect, QuadColour{});
}
