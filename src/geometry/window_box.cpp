/*
 * Projects model-space rectangles through the GL's current matrices and viewport, and limits
 * drawing to window pixels. The matrices, viewport and scissor are read from the GL at each call,
 * so the caller's transforms must be in place first. A draw that narrows the scissor saves the
 * state, narrows within it, then puts it back.
 */
#include "geometry/window_box.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/gl.hpp"

namespace {

// The window position of a model-space point at z = 0; false on or behind the eye.
bool project(double x, double y, const double* modelview, const double* projection, const GLint* viewport,
             double& wx, double& wy) {
    double eye[4], clip[4];
    // The matrices are column-major. With z = 0 the third column drops out, and w = 1 adds the
    // fourth unscaled.
    for (int r = 0; r < 4; ++r) eye[r] = modelview[r] * x + modelview[4 + r] * y + modelview[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    // Written as a negation so that a NaN is refused too, before the divisions below.
    if (!(clip[3] > 0.0)) return false;
    wx = viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2];
    wy = viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3];
    return true;
}

}  // namespace

bool project_rectangle(double x0, double y0, double x1, double y1, WindowBox& box, bool& upright) {
    double modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double wx[4], wy[4];
    const std::pair<double, double> corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int k = 0; k < 4; ++k)
        if (!project(corners[k].first, corners[k].second, modelview, projection, viewport, wx[k], wy[k])) return false;
    // Starts from the inverted box, so the caller's old contents cannot widen the bounds. On the
    // early return above, box and upright stay untouched.
    box = WindowBox{};
    for (int k = 0; k < 4; ++k) {
        box.x0 = std::min(box.x0, wx[k]);
        box.x1 = std::max(box.x1, wx[k]);
        box.y0 = std::min(box.y0, wy[k]);
        box.y1 = std::max(box.y1, wy[k]);
    }
    // Corners 0 and 3 share x, as do 1 and 2; 0 and 1 share y, as do 2 and 3 (within a
    // thousandth of a pixel).
    constexpr double same = 1e-3;
    // A mirrored rectangle still passes, since its corners keep sharing the same coordinates.
    upright = std::abs(wx[0] - wx[3]) < same && std::abs(wx[1] - wx[2]) < same && std::abs(wy[0] - wy[1]) < same &&
              std::abs(wy[2] - wy[3]) < same;
    return true;
}

WindowBox viewport_box() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    return {static_cast<double>(viewport[0]), static_cast<double>(viewport[1]),
            static_cast<double>(viewport[0] + viewport[2]), static_cast<double>(viewport[1] + viewport[3])};
}

ScissorState current_scissor() {
    ScissorState state;
    state.on = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    std::copy(box, box + 4, state.box);
    return state;
}

void restore_scissor(const ScissorState& state) {
    // The box is GL state apart from the switch, so it is put back even when the test was off.
    glScissor(state.box[0], state.box[1], state.box[2], state.box[3]);
    if (state.on) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void scissor_to(int x0, int y0, int x1, int y1, const ScissorState& within) {
    if (within.on) {
        x0 = std::max(x0, within.box[0]);
        y0 = std::max(y0, within.box[1]);
        x1 = std::min(x1, within.box[0] + within.box[2]);
        y1 = std::min(y1, within.box[1] + within.box[3]);
    }
    // Boxes that don't meet would give a negative size, which glScissor rejects, keeping the old
    // box. Zero lets nothing through: 100 to 200 within 250 to 300 gives width 0.
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    glEnable(GL_SCISSOR_TEST);
}

std::optional<std::vector<PixelBox>> pixels_around(const ModelRect& rect) {
    if (rect.empty()) return std::nullopt;
    WindowBox box;
    bool upright = false;
    if (!project_rectangle(rect.x0, rect.y0, rect.x1, rect.y1, box, upright) || !upright) return std::nullopt;
    const WindowBox view = viewport_box();
    // Pixel i is covered when its centre, i + 0.5, is inside; a pixel more for the rasteriser's rounding.
    const auto first = [](double edge) { return static_cast<int>(std::ceil(edge - 0.5)) + 1; };
    // The end is exclusive: edges 10 and 20 give first 11 and end 19, so pixels 11 to 18 count as
    // covered.
    const auto end = [](double edge) { return static_cast<int>(std::floor(edge - 0.5)); };
    const int vx0 = static_cast<int>(view.x0), vy0 = static_cast<int>(view.y0);
    const int vx1 = static_cast<int>(view.x1), vy1 = static_cast<int>(view.y1);
    // A rectangle wholly outside the viewport collapses to zero width or height here, and is
    // turned away below.
    const int cx0 = std::clamp(first(box.x0), vx0, vx1), cx1 = std::clamp(end(box.x1), vx0, vx1);
    const int cy0 = std::clamp(first(box.y0), vy0, vy1), cy1 = std::clamp(end(box.y1), vy0, vy1);
    if (cx1 <= cx0 || cy1 <= cy0) return std::nullopt;
    std::vector<PixelBox> around;
    // The side boxes span only the covered rows, so no pixel falls in two boxes.
    for (const PixelBox& part : {PixelBox{vx0, vy0, vx1, cy0}, PixelBox{vx0, cy1, vx1, vy1}, PixelBox{vx0, cy0, cx0, cy1},
                                 PixelBox{cx1, cy0, vx1, cy1}})
        if (part.x1 > part.x0 && part.y1 > part.y0) around.push_back(part);
    return around;
}
