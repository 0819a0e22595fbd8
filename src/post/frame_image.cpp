/*
 * Copies pixels from the back buffer into memory and turns such an image into a PNG file. Writing
 * goes in two stages: the encoder fills a byte vector through a custom SDL stream, and only a
 * successful encoding is passed on to the file. Rows stay bottom-up until the encoder flips them.
 */
#include "post/frame_image.hpp"

#include <cstring>
#include <new>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "core/data_files.hpp"
#include "core/gl.hpp"

RgbaImage read_back_buffer(int x, int y, int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // GL_BACK belongs to the window's own framebuffer, so framebuffer 0 must be bound for reading
    // here.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    return image;
}

namespace {

// An SDL stream that appends what is written to a byte vector: the PNG is made in memory, so that
// writing it to its file is one write whose every failure shows (SDL_image's own file output
// does not check its writes).
std::size_t append_bytes(SDL_RWops* stream, const void* data, std::size_t size, std::size_t count) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(stream->hidden.unknown.data1);
    const auto* from = static_cast<const std::uint8_t*>(data);
    // The caller is C code, which an exception must not cross; returning 0 items reports a failed
    // write instead.
    try {
        bytes->insert(bytes->end(), from, from + size * count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

Sint64 no_size(SDL_RWops*) { return -1; }
Sint64 no_seek(SDL_RWops*, Sint64, int) { return -1; }
std::size_t no_read(SDL_RWops*, void*, std::size_t, std::size_t) { return 0; }
int no_close(SDL_RWops*) { return 0; }

bool encode_png(const RgbaImage& image, std::vector<std::uint8_t>& bytes, std::string& error) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        error = SDL_GetError();
        return false;
    }
    // The surface's pitch may be wider than this, so rows are copied one at a time.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        // PNG rows run top-down; ours bottom-up.
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * row, row);
    }
    SDL_RWops* stream = SDL_AllocRW();
    if (stream == nullptr) {
        SDL_FreeSurface(surface);
        error = SDL_GetError();
        return false;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->size = no_size;
    stream->seek = no_seek;
    stream->read = no_read;
    stream->write = append_bytes;
    stream->close = no_close;
    stream->hidden.unknown.data1 = &bytes;
    bytes.clear();
    // The 0 leaves the stream open, so it is still ours to free below; no_close would not free it.
    const bool ok = IMG_SavePNG_RW(surface, stream, 0) == 0;
    if (!ok) error = IMG_GetError();
    SDL_FreeRW(stream);
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace

std::string write_png(const RgbaImage& image, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!encode_png(image, bytes, error)) return error;
    // Reached only with a finished PNG, so a failed encoding never touches the file at path.
    return write_whole_file(path, bytes.data(), bytes.size());
}

