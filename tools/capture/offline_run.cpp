/*
 * Readies the intro for tools that run it without an audience, and shrinks pictures by whole
 * factors. The SDL driver variables are set before start_up, because SDL reads them when it opens
 * audio and video.
 */
#include "offline_run.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/platform.hpp"
#include "app/startup_guard.hpp"
#include "core/beat_clock.hpp"
#include "core/gl.hpp"

// `shrink` must be at least 1. Sizes round down, so a width of 1921 at 2 gives 960 and the last
// column is dropped.
RgbaImage shrink_image(const RgbaImage& image, int shrink) {
    const std::vector<std::uint8_t>& pixels = image.pixels;
    const int width = image.width;
    RgbaImage out;
    out.width = image.width / shrink;
    out.height = image.height / shrink;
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
                // Half the area is added to round to nearest: a sum of 11 over 4 pixels gives 13 /
                // 4 = 3, not 2.
                out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + area / 2) / area);
            }
        }
    }
    return out;
}

bool start_offline(AppContext& app, LoopState& state, Assets& assets, bool with_sound) {
    if (!with_sound) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!has_window_system()) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // A capture cut short is a failure, also while it starts.
    set_startup_quit_line(error_line("start-up interrupted"));
    const std::string failure = start_up(app, state, assets);
    if (failure.empty() && app.window_shown) return true;
    std::cerr << (failure.empty() ? error_line("start-up interrupted") : failure) << '\n';
    shut_down(app, assets);
    return false;
}
