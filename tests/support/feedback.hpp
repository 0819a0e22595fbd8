#pragma once
// What a draw function hands to the GL, captured in feedback mode and mapped back to scene
// coordinates: the primitives as the GL sees them after transformation and clipping.
#include <cmath>
#include <functional>
#include <vector>

#include "core/gl.hpp"

struct FeedbackVertex {
    double x, y, z;     // scene coordinates (window coordinates un-projected), or window coordinates
    double r, g, b, a;  // colour
};

struct FeedbackPrimitive {
    GLenum kind;  // GL_LINE_TOKEN (also for reset lines), GL_POLYGON_TOKEN, GL_POINT_TOKEN, GL_DRAW_PIXEL_TOKEN, ...
    std::vector<FeedbackVertex> vertices;
};

// Runs draw in feedback mode under the current matrices and returns what it emitted. Quads reach
// the feedback buffer as two triangles each that share two corners. With in_window set the
// positions stay in window coordinates (pixels, depth 0..1).
inline std::vector<FeedbackPrimitive> capture_feedback(const std::function<void()>& draw, bool in_window = false) {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);

    std::vector<FeedbackPrimitive> out;
    auto read_vertex = [&](GLint& i) {
        FeedbackVertex v{};
        if (in_window) {
            v.x = buffer[i];
            v.y = buffer[i + 1];
            v.z = buffer[i + 2];
        } else {
            gluUnProject(buffer[i], buffer[i + 1], buffer[i + 2], modelview, projection, viewport, &v.x, &v.y, &v.z);
        }
        v.r = buffer[i + 3];
        v.g = buffer[i + 4];
        v.b = buffer[i + 5];
        v.a = buffer[i + 6];
        i += 7;
        return v;
    };
    GLint i = 0;
    while (i < used) {
        const auto token = static_cast<GLenum>(buffer[i++]);
        FeedbackPrimitive p{token, {}};
        int count = 0;
        switch (token) {
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            count = 1;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            p.kind = GL_LINE_TOKEN;
            count = 2;
            break;
        case GL_POLYGON_TOKEN:
            count = static_cast<int>(buffer[i++]);
            break;
        case GL_PASS_THROUGH_TOKEN:
            ++i;
            continue;
        default:
            return out;  // unknown token: the rest cannot be parsed
        }
        for (int k = 0; k < count; ++k) p.vertices.push_back(read_vertex(i));
        out.push_back(std::move(p));
    }
    return out;
}

inline std::vector<FeedbackPrimitive> of_kind(const std::vector<FeedbackPrimitive>& all, GLenum kind) {
    std::vector<FeedbackPrimitive> out;
    for (const auto& p : all)
        if (p.kind == kind) out.push_back(p);
    return out;
}

inline double distance(const FeedbackVertex& a, const FeedbackVertex& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A model-view that maps the box [left, right] x [bottom, top] x [-depth, depth] onto the viewport
// with no perspective, for capturing geometry that lies outside the base transform's view.
inline void load_box_view(double left, double right, double bottom, double top, double depth) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -depth, depth);
}
