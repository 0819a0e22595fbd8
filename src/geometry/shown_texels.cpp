#include "geometry/shown_texels.hpp"

#include <algorithm>
#include <cmath>

#include "core/gl.hpp"
#include "geometry/window_box.hpp"

namespace {

constexpr int filter_reach = 2;  // texels: the linear filter reads one and a half beyond its sample

// [first, last) widened by the filter's reach, or the whole axis where that meets an edge.
void widen(int& first, int& last, int size) {
    first -= filter_reach;
    last += filter_reach;
    if (first <= 0 || last >= size) {
        first = 0;
        last = size;
    }
}

// Narrows the scissor to the pixels whose centres fall inside the shown part of the quad, with a
// pixel's margin, within the scissor already set; false (and the scissor left as it was) when
// that cannot be worked out.
bool scissor_to_shown(const TextureInfo& texture, double half_width, double half_height, const ScissorState& before) {
    const TexelRect& shown = texture.shown;
    if (texture.width <= 0 || texture.height <= 0) return false;
    // Not narrowed, or nothing to leave out.
    if (shown.x1 <= shown.x0 || shown.y1 <= shown.y0 || shown == TexelRect{0, 0, texture.width, texture.height})
        return false;
    const double u0 = static_cast<double>(shown.x0) / texture.width, u1 = static_cast<double>(shown.x1) / texture.width;
    const double v0 = static_cast<double>(shown.y0) / texture.height, v1 = static_cast<double>(shown.y1) / texture.height;
    WindowBox box;
    bool upright = false;
    if (!project_rectangle(-half_width + 2.0 * half_width * u0, -half_height + 2.0 * half_height * v0,
                           -half_width + 2.0 * half_width * u1, -half_height + 2.0 * half_height * v1, box, upright))
        return false;
    // Pixel i is drawn when its centre, i + 0.5, is inside; one more pixel for rounding.
    const double left = std::floor(box.x0 - 0.5) - 1.0, right = std::ceil(box.x1 + 0.5) + 1.0;
    const double bottom = std::floor(box.y0 - 0.5) - 1.0, top = std::ceil(box.y1 + 0.5) + 1.0;
    const WindowBox view = viewport_box();
    scissor_to(static_cast<int>(std::clamp(left, view.x0, view.x1)), static_cast<int>(std::clamp(bottom, view.y0, view.y1)),
               static_cast<int>(std::clamp(right, view.x0, view.x1)), static_cast<int>(std::clamp(top, view.y0, view.y1)),
               before);
    return true;
}

}  // namespace

TexelRect shown_texels(const RgbaImage& image) {
    TexelRect box{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x) {
            if (row[static_cast<std::size_t>(x) * 4 + 3] == 0) continue;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x + 1);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y + 1);
        }
    }
    if (box.x1 == 0) return {};
    widen(box.x0, box.x1, image.width);
    widen(box.y0, box.y1, image.height);
    return box;
}

void draw_image_quad(const TextureInfo& texture, double half_width, double half_height, QuadColour colour) {
    const ScissorState before = current_scissor();
    const bool scissored = scissor_to_shown(texture, half_width, half_height, before);
    glBindTexture(GL_TEXTURE_2D, texture.texture);
    glBegin(GL_QUADS);
    glColor3d(colour.red, colour.green, colour.blue);
    glTexCoord2d(0.0, 0.0);
    glVertex3d(-half_width, -half_height, 0.0);
    glTexCoord2d(1.0, 0.0);
    glVertex3d(half_width, -half_height, 0.0);
    glTexCoord2d(1.0, 1.0);
    glVertex3d(half_width, half_height, 0.0);
    glTexCoord2d(0.0, 1.0);
    glVertex3d(-half_width, half_height, 0.0);
    glEnd();
    // Untextured shapes drawn after the image rely on texture 0, and what comes after it on the
    // scissor as it was.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (scissored) restore_scissor(before);
}
