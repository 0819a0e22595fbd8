#include "scenes/tape_ghost.hpp"

#include <algorithm>

#include "core/gl.hpp"
#include "geometry/shown_texels.hpp"
#include "scenes/scene_frame.hpp"

namespace {

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

double tape_ghost_level(double beat) {
    return 0.34 * smoothstep(25.5, 27.5, beat) * (1.0 - smoothstep(39.0, 44.5, beat));
}

void draw_logo_ghost(const TextureInfo& ghost, double level) {
    // 0.6 of the 7.36-unit width at depth 5; the height follows the image.
    const double half_width = 0.6 * 3.6819;
    const double half_height = half_width * static_cast<double>(ghost.height) / static_cast<double>(ghost.width);
    // A little cooler than white: an old recording's faded colour.
    draw_image_quad(ghost, half_width, half_height, QuadColour{0.9 * level, 0.9 * level, level});
}

void draw_tape_ghost(const SceneFrame& frame) {
    glPushMatrix();
    draw_logo_ghost(frame.assets.logo_ghost_tex, tape_ghost_level(frame.run.beat.current_beat));
    glPopMatrix();
}
