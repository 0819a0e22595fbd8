#include "offline_run.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <new>

#include <SDL_image.h>

#include "app/beat_clock.hpp"
#include "core/data_files.hpp"
#include "core/gl.hpp"
#include "scenes/landscape.hpp"
#include "scenes/logo_reveal.hpp"
#include "text/text_image.hpp"

double frame_millis(long frame, int fps) { return static_cast<double>(frame) * 1000.0 / fps; }

double millis_for_beat(double beat) {
    double millis = (beat + bpm_sync) * 60000.0 / bpm;
    // The round trip through the clock can land a hair below the beat (57.2 gives 57.199999...).
    while (compute_beat_state(millis).current_beat < beat) millis = std::nextafter(millis, 1e300);
    return millis;
}

std::uint32_t set_fake_clock(LoopState& state, double millis) {
    // ticks - ts_start gives millis exactly: both subtractions are exact in double.
    const double whole = std::floor(millis);
    state.ts_start = whole - millis;
    return static_cast<std::uint32_t>(whole);
}

namespace {

double beat_of_frame(long frame, int fps) { return compute_beat_state(frame_millis(frame, fps)).current_beat; }

// Rendered width of a scroller message, as the scroller measures it; each message is imaged once.
int message_width(const std::string& message) {
    static std::map<const std::string*, int> widths;
    auto it = widths.find(&message);
    if (it == widths.end()) it = widths.emplace(&message, render_text_image(font, message, TextMode::see_through).width).first;
    return it->second;
}

bool message_runs_out(const ScrollerTrack& track) {
    return track.messages != nullptr && track.offset >= message_width((*track.messages)[track.index]);
}

}  // namespace

long first_frame_at(double beat, int fps) {
    long n = static_cast<long>(std::ceil(millis_for_beat(beat) * fps / 1000.0));
    if (n < 0) n = 0;
    while (n > 0 && beat_of_frame(n - 1, fps) >= beat) --n;
    while (beat_of_frame(n, fps) < beat) ++n;
    return n;
}

long end_frame(int fps) {
    long n = static_cast<long>(std::floor(millis_for_beat(static_cast<double>(end_beat) - 0.5) * fps / 1000.0));
    while (n > 0 && rounded_beat(beat_of_frame(n - 1, fps)) >= end_beat) --n;
    while (rounded_beat(beat_of_frame(n, fps)) < end_beat) ++n;
    return n;
}

bool skip_frames(LoopState& state, const TapePass& pass, long from, long to, int fps) {
    if (to <= from) return true;
    for (long n = from; n + 1 < to; ++n) {
        // The frame step without its drawing, in the frame step's own order.
        const std::uint32_t ticks = set_fake_clock(state, frame_millis(n, fps));
        advance_floor(state.field_scroll);
        BeatState beat = compute_beat_state(static_cast<double>(ticks) - state.ts_start);
        state.beat = beat;
        if (rounded_beat(beat) >= end_beat) return false;
        advance_scrollers(state.scroll_lower, state.scroll_upper, beat);
        beat.flash_beat = flash_beat_for(beat);
        state.beat = beat;
        // The flash keeps its alpha across frames and switches blending on: let it run in its window.
        draw_flash(beat, state.flash_screen);
        // The landscape matters to the state only where a scroller moves on to its next message,
        // and in its first frame, where the scroller switches the alpha test on for good.
        if (!glIsEnabled(GL_ALPHA_TEST) || message_runs_out(state.scroll_lower) ||
            message_runs_out(state.scroll_upper)) {
            draw_landscape(beat, state.field_scroll, state.scroll_lower, state.scroll_upper);
        }
    }
    // The last frame before `to` whole, so that bindings and units are as a full run leaves them.
    const std::uint32_t ticks = set_fake_clock(state, frame_millis(to - 1, fps));
    return run_frame(state, pass, ticks, {}) == FrameOutcome::running;
}

bool skip_to_millis(LoopState& state, const TapePass& pass, double millis, int fps) {
    long frames = static_cast<long>(std::ceil(millis * fps / 1000.0));
    if (frames < 0) frames = 0;
    while (frames > 0 && frame_millis(frames - 1, fps) >= millis) --frames;
    while (frame_millis(frames, fps) < millis) ++frames;
    return skip_frames(state, pass, 0, frames, fps);
}

void read_frame(std::vector<std::uint8_t>& pixels) {
    pixels.resize(static_cast<std::size_t>(capture_width) * capture_height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, capture_width, capture_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

RgbaImage shrink_image(const std::vector<std::uint8_t>& pixels, int width, int height, int shrink) {
    RgbaImage out;
    out.width = width / shrink;
    out.height = height / shrink;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    const int area = shrink * shrink;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < shrink; ++dy) {
                    const std::uint8_t* row = pixels.data() + (static_cast<std::size_t>(y * shrink + dy) * width + x * shrink) * 4;
                    for (int dx = 0; dx < shrink; ++dx) sum += row[dx * 4 + c];
                }
                out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + area / 2) / area);
            }
        }
    }
    return out;
}

namespace {

// An SDL stream that appends what is written to a byte vector: the PNG is made in memory, so that
// writing it to its file is one write whose every failure shows (SDL_image's own file output
// does not check its writes).
std::size_t append_bytes(SDL_RWops* stream, const void* data, std::size_t size, std::size_t count) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(stream->hidden.unknown.data1);
    const auto* from = static_cast<const std::uint8_t*>(data);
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
    return write_whole_file(path, bytes.data(), bytes.size());
}

namespace {

// Linux with no X display renders through EGL without a window system; Windows always has its
// desktop.
bool without_window_system() {
#ifdef _WIN32
    return false;
#else
    return std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr;
#endif
}

}  // namespace

bool start_offline(AppContext& app, LoopState& state, TapePass& pass, bool with_sound) {
    if (!with_sound) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (without_window_system()) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string failure = start_up(app, state, pass);
    if (failure.empty() && app.window_shown) return true;
    std::cerr << (failure.empty() ? "zuno-vesk-12: start-up interrupted" : failure) << '\n';
    shut_down(app);
    return false;
}
