#include "geometry/shown_texels.hpp"

#include <algorithm>
#include <cmath>

#include "core/gl.hpp"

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

struct WindowBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};

// The window position of an object-space point through the current matrices and viewport; false
// when it lies on or behind the eye, where the projection does not keep its box.
bool project(double x, double y, const double* modelview, const double* projection, const GLint* viewport,
             WindowBox& box) {
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r) eye[r] = modelview[r] * x + modelview[4 + r] * y + modelview[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    if (!(clip[3] > 0.0)) return false;
    const double wx = viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2];
    const double wy = viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3];
    box.x0 = std::min(box.x0, wx);
    box.x1 = std::max(box.x1, wx);
    box.y0 = std::min(box.y0, wy);
    box.y1 = std::max(box.y1, wy);
    return true;
}

// Limits the scissor to the pixels whose centres fall inside the shown part of the quad, with a
// pixel's margin; false (and the scissor left off) when that cannot be worked out.
bool scissor_to_shown(const TextureInfo& texture, double half_width, double half_height) {
    const TexelRect& shown = texture.shown;
    if (texture.width <= 0 || texture.height <= 0) return false;
    // Not narrowed, or nothing to leave out.
    if (shown.x1 <= shown.x0 || shown.y1 <= shown.y0 || shown == TexelRect{0, 0, texture.width, texture.height})
        return false;
    double modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double u0 = static_cast<double>(shown.x0) / texture.width, u1 = static_cast<double>(shown.x1) / texture.width;
    const double v0 = static_cast<double>(shown.y0) / texture.height, v1 = static_cast<double>(shown.y1) / texture.height;
    const double x0 = -half_width + 2.0 * half_width * u0, x1 = -half_width + 2.0 * half_width * u1;
    const double y0 = -half_height + 2.0 * half_height * v0, y1 = -half_height + 2.0 * half_height * v1;
    WindowBox box;
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
        if (!project(x, y, modelview, projection, viewport, box)) return false;
    // Pixel i is drawn when its centre, i + 0.5, is inside; one more pixel for rounding.
    const double left = std::floor(box.x0 - 0.5) - 1.0, right = std::ceil(box.x1 + 0.5) + 1.0;
    const double bottom = std::floor(box.y0 - 0.5) - 1.0, top = std::ceil(box.y1 + 0.5) + 1.0;
    const double vx0 = viewport[0], vy0 = viewport[1];
    const double vx1 = vx0 + viewport[2], vy1 = vy0 + viewport[3];
    const double sx0 = std::clamp(left, vx0, vx1), sx1 = std::clamp(right, vx0, vx1);
    const double sy0 = std::clamp(bottom, vy0, vy1), sy1 = std::clamp(top, vy0, vy1);
    glScissor(static_cast<GLint>(sx0), static_cast<GLint>(sy0), static_cast<GLsizei>(sx1 - sx0),
              static_cast<GLsizei>(sy1 - sy0));
    glEnable(GL_SCISSOR_TEST);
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
    const bool scissored = scissor_to_shown(texture, half_width, half_height);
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
    // Untextured shapes drawn after the image rely on texture 0, and the clears and blits after
    // it on the scissor test being off.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (scissored) glDisable(GL_SCISSOR_TEST);
}
