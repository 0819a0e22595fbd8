#pragma once
// Running the intro offline on a fake clock: frame n is shown at n * 1000 / fps milliseconds.
// Shared by zuno-capture and zuno-bench.
#include <cstdint>
#include <string>
#include <vector>

#include "app/fast_forward.hpp"
#include "app/frame_loop.hpp"
#include "app/startup.hpp"
#include "core/types.hpp"
#include "post/frame_image.hpp"
#include "post/tape_pass.hpp"

// Averages shrink x shrink blocks (box filter); rows stay bottom-up.
RgbaImage shrink_image(const RgbaImage& image, int shrink);

// Start-up for a tool: the intro's own start-up with sound muted unless `with_sound`.
// On failure, or when a quit request came during it, it prints one line on stderr, shuts down
// and returns false.
bool start_offline(AppContext& app, LoopState& state, Assets& assets, bool with_sound = false);
