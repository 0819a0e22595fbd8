/*
 * Judges from a screen grab whether the intro's picture sits where the window's size calls for it.
 * picture_fits first samples the area outside the picture for lit pixels, then looks for the
 * magenta horizon row. The waiting function feeds it new grabs until three in a row pass or 30
 * seconds are over.
 */
#include "support/window_picture.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "post/frame_targets.hpp"

namespace {

bool magenta(std::uint32_t p) {
    const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return r > 140 && b > 140 && g < 110;
}

}  // namespace

bool picture_fits(const WindowShot& shot, std::string& why) {
    if (!shot.found || shot.pixels.empty()) {
        why = "no window";
        return false;
    }
    const ScreenRect r = picture_rect(shot.width, shot.height);
    const int top = shot.height - (r.y + r.height);  // the picture's top row, counted top-down
    for (int y = 0; y < shot.height; y += 5) {
        for (int x = 0; x < shot.width; x += 5) {
            const bool inside = x >= r.x && x < r.x + r.width && y >= top && y < top + r.height;
            if (!inside && shot.at(x, y) != 0) {
                why = "lit bar at " + std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    }
    // The first row from the top with at least nine in ten samples magenta counts: a row 1920
    // pixels wide gives 480 samples and needs 432.
    int horizon = -1;
    for (int y = top; y < top + r.height && horizon < 0; ++y) {
        int count = 0, samples = 0;
        for (int x = r.x; x < r.x + r.width; x += 4, ++samples) count += magenta(shot.at(x, y));
        if (count * 10 >= samples * 9) horizon = y - top;
    }
    const double expected = 0.402 * r.height;
    why = "window " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + ": horizon at row " +
          std::to_string(horizon) + " of the picture, expected about " + std::to_string(static_cast<int>(expected));
    // At 1080 rows the horizon belongs at 434.16, give or take 16.2; below 200 rows the minimum of
    // 3 applies.
    return horizon >= 0 && std::abs(horizon - expected) <= std::max(3.0, 0.015 * r.height);
}

bool wait_for_fitting_picture(std::string& why) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::uint32_t> last;
    int fitting = 0;
    while (fitting < 3 && std::chrono::steady_clock::now() < deadline) {
        // A look every 100 ms: the intro draws its frames on the same two cores.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WindowShot shot = grab_window("ZUNO-VESK-12");
        // An unchanged grab neither extends nor resets the run. Before the window exists, empty
        // pixels equal the empty start value and are skipped too.
        if (shot.pixels == last) continue;
        fitting = picture_fits(shot, why) ? fitting + 1 : 0;
        last = std::move(shot.pixels);
    }
    return fitting == 3;
}
