// The fixed-function GL that the scenes draw with, done on WebGL 2 for the browser build (see
// gl_web.hpp). Vertices are transformed here, in double precision, by the matrix stacks, and
// drawn in clip space by one small program that does what the fixed pipeline did for this
// intro: colour per vertex, texturing modulated by the bound texture on unit 0 when
// GL_TEXTURE_2D is on and a texture is bound, and the alpha test. Wide lines become the
// parallelograms the GL draws for them; glDrawPixels becomes a textured rectangle at the
// raster position, pixel for pixel. A program of the caller's in use gets the vertices as
// given, on attribute 0, as glVertex feeds generic attribute 0 on a desktop GL.
#include "core/gl_web.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

// From here on the names are WebGL's own.
#undef glBegin
#undef glEnd
#undef glVertex3d
#undef glVertex3f
#undef glColor3d
#undef glColor3f
#undef glColor4d
#undef glTexCoord2d
#undef glMatrixMode
#undef glLoadIdentity
#undef glPushMatrix
#undef glPopMatrix
#undef glTranslated
#undef glRotated
#undef glScaled
#undef gluPerspective
#undef glGetDoublev
#undef glEnable
#undef glDisable
#undef glIsEnabled
#undef glAlphaFunc
#undef glLineWidth
#undef glViewport
#undef glScissor
#undef glGetIntegerv
#undef glRasterPos3d
#undef glDrawPixels
#undef glPixelStorei
#undef glPixelZoom
#undef glPixelTransferf
#undef glActiveTexture
#undef glBindTexture
#undef glUseProgram
#undef glShaderSource
#undef gluErrorString

void not_done_in_the_browser(const char* call, GLenum value) {
    std::fprintf(stderr,
                 "zuno-vesk-12: OpenGL: %s(0x%04X) is not done by the browser's GL, so the picture would not be the "
                 "desktop's\n",
                 call, static_cast<unsigned>(value));
    std::fflush(stderr);
    std::abort();
}

namespace {

// The switches WebGL 2 has as the desktop GL has them; GL_TEXTURE_2D and GL_ALPHA_TEST are done
// here. Any other would be refused or mean something else.
bool webgl_has_switch(GLenum cap) {
    switch (cap) {
    case GL_BLEND:
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_DITHER:
    case GL_POLYGON_OFFSET_FILL:
    case GL_SAMPLE_ALPHA_TO_COVERAGE:
    case GL_SAMPLE_COVERAGE:
    case GL_SCISSOR_TEST:
    case GL_STENCIL_TEST:
        return true;
    default:
        return false;
    }
}

// The primitives glEnd draws: WebGL's own, and quads and polygons made of triangles.
bool primitive_done(GLenum mode) {
    switch (mode) {
    case GL_POINTS:
    case GL_LINES:
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_QUADS:
    case GL_POLYGON:
        return true;
    default:
        return false;
    }
}

using Matrix = std::array<double, 16>;  // column-major, as the GL keeps it

constexpr Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
            m[col * 4 + row] = sum;
        }
    }
    return m;
}

std::array<double, 4> transform(const Matrix& m, double x, double y, double z) {
    std::array<double, 4> v{};
    for (int row = 0; row < 4; ++row) v[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    return v;
}

// One vertex as the program takes it: clip-space position, colour, texture coordinate, and the
// image coordinate of a glDrawPixels rectangle.
struct Vertex {
    float position[4];
    float colour[4];
    float texcoord[2];
    float imagecoord[2];
};

constexpr int image_unit = 3;  // glDrawPixels' images; the intro's textures use units 0 and 1
constexpr std::size_t stack_depth = 32;

struct State {
    bool ready = false;
    // The fixed-function program in eight builds, one for each way a fragment gets its colour
    // (from the vertices or a glDrawPixels image, times unit 0's texture or not) with the alpha
    // test or without. A software WebGL (SwiftShader) runs both sides of a branch on a uniform,
    // texture reads included, for every fragment; built apart, a plain shape reads no texture and
    // a shape without the alpha test has no discard.
    struct FixedProgram {
        GLuint program = 0;
        GLint u_alpha_func = -1, u_alpha_ref = -1, u_tex = -1, u_image_tex = -1, u_image_bias = -1;
    };
    std::array<FixedProgram, 8> programs{};  // [image * 4 + texturing * 2 + alpha test]
    GLuint vao = 0, buffer = 0;

    std::vector<Matrix> modelview{identity}, projection{identity};
    GLenum matrix_mode = GL_MODELVIEW;

    GLenum mode = 0;
    bool inside = false;
    std::vector<std::array<double, 3>> positions;  // as given, for a caller's program
    std::vector<Vertex> vertices;                  // in clip space, for the fixed-function one
    std::array<float, 4> colour{1, 1, 1, 1};
    std::array<float, 2> texcoord{0, 0};

    bool texture_2d = false;  // GL_TEXTURE_2D on unit 0
    bool alpha_test = false;
    GLenum alpha_func = GL_ALWAYS;
    float alpha_ref = 0.0f;
    float line_width = 1.0f;
    std::array<GLint, 4> viewport{0, 0, 0, 0};
    bool viewport_known = false;
    std::array<GLint, 4> scissor{0, 0, 0, 0};
    bool scissor_known = false;

    GLenum active_unit = GL_TEXTURE0;
    GLuint unit0_texture = 0;
    GLuint user_program = 0;
    GLint row_length = 0, skip_pixels = 0, skip_rows = 0, alignment = 4;
    std::array<float, 2> zoom{1.0f, 1.0f};      // glPixelZoom: -1 in y draws the rows downwards
    std::array<float, 3> bias{0.0f, 0.0f, 0.0f};  // glPixelTransferf's red, green and blue bias

    bool raster_valid = false;
    std::array<double, 3> raster{0, 0, 0};  // window x, y and normalised-device z
    std::array<float, 2> raster_texcoord{0, 0};
    // glDrawPixels' images, one texture for each format (RGBA, alpha alone), each kept at the
    // size last handed to it.
    struct ImageTexture {
        GLuint name = 0;
        int width = 0, height = 0;
    };
    std::array<ImageTexture, 2> images{};
};

State gl;

Matrix& current_matrix() { return gl.matrix_mode == GL_PROJECTION ? gl.projection.back() : gl.modelview.back(); }

const char* const vertex_source = R"(#version 300 es
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_texcoord;
layout(location = 3) in vec2 a_imagecoord;
out vec4 v_colour;
out vec2 v_texcoord;
out vec2 v_imagecoord;
void main() {
    v_colour = a_colour;
    v_texcoord = a_texcoord;
    v_imagecoord = a_imagecoord;
    gl_Position = a_position;
}
)";

// Built with ZUNO_IMAGE, ZUNO_TEXTURING and ZUNO_ALPHA_TEST defined as 0 or 1 (see
// State::FixedProgram).
const char* const fragment_source = R"(
precision highp float;
uniform sampler2D u_tex;
uniform sampler2D u_image_tex;
uniform vec3 u_image_bias;
uniform int u_alpha_func;
uniform float u_alpha_ref;
in vec4 v_colour;
in vec2 v_texcoord;
in vec2 v_imagecoord;
out vec4 o_colour;
void main() {
#if ZUNO_IMAGE
    // An image's colour with the pixel transfer's bias added (alpha alone comes in black).
    vec4 t = texture(u_image_tex, v_imagecoord);
    vec4 c = vec4(clamp(t.rgb + u_image_bias, 0.0, 1.0), t.a);
#else
    vec4 c = v_colour;
#endif
#if ZUNO_TEXTURING
    c *= texture(u_tex, v_texcoord);
#endif
#if ZUNO_ALPHA_TEST
    float a = c.a;
    bool pass = true;
    if (u_alpha_func == 0) pass = false;
    else if (u_alpha_func == 1) pass = a < u_alpha_ref;
    else if (u_alpha_func == 2) pass = a == u_alpha_ref;
    else if (u_alpha_func == 3) pass = a <= u_alpha_ref;
    else if (u_alpha_func == 4) pass = a > u_alpha_ref;
    else if (u_alpha_func == 5) pass = a != u_alpha_ref;
    else if (u_alpha_func == 6) pass = a >= u_alpha_ref;
    if (!pass) discard;
#endif
    o_colour = c;
}
)";

GLuint compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void make_ready() {
    if (gl.ready) return;
    gl.ready = true;
    const GLuint vert = compile(GL_VERTEX_SHADER, vertex_source);
    for (std::size_t k = 0; k < gl.programs.size(); ++k) {
        State::FixedProgram& fixed = gl.programs[k];
        const std::string head = std::string("#version 300 es\n#define ZUNO_IMAGE ") + ((k & 4) != 0 ? "1" : "0") +
                                 "\n#define ZUNO_TEXTURING " + ((k & 2) != 0 ? "1" : "0") +
                                 "\n#define ZUNO_ALPHA_TEST " + ((k & 1) != 0 ? "1" : "0") + "\n";
        const char* sources[2] = {head.c_str(), fragment_source};
        const GLuint frag = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(frag, 2, sources, nullptr);
        glCompileShader(frag);
        fixed.program = glCreateProgram();
        glAttachShader(fixed.program, vert);
        glAttachShader(fixed.program, frag);
        glLinkProgram(fixed.program);
        glDeleteShader(frag);
        fixed.u_alpha_func = glGetUniformLocation(fixed.program, "u_alpha_func");
        fixed.u_alpha_ref = glGetUniformLocation(fixed.program, "u_alpha_ref");
        fixed.u_tex = glGetUniformLocation(fixed.program, "u_tex");
        fixed.u_image_tex = glGetUniformLocation(fixed.program, "u_image_tex");
        fixed.u_image_bias = glGetUniformLocation(fixed.program, "u_image_bias");
    }
    glDeleteShader(vert);

    glGenVertexArrays(1, &gl.vao);
    glGenBuffers(1, &gl.buffer);
    glActiveTexture(GL_TEXTURE0 + image_unit);
    for (State::ImageTexture& image : gl.images) {
        glGenTextures(1, &image.name);
        glBindTexture(GL_TEXTURE_2D, image.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glActiveTexture(gl.active_unit);
    if (!gl.viewport_known) {
        glGetIntegerv(GL_VIEWPORT, gl.viewport.data());
        gl.viewport_known = true;
    }
}

// Draws vertices in clip space with the fixed-function program, then gives the caller back
// its own program.
void draw_fixed(GLenum primitive, const std::vector<Vertex>& vertices, bool image) {
    if (vertices.empty()) return;
    make_ready();
    const bool texturing = gl.texture_2d && gl.unit0_texture != 0;
    const State::FixedProgram& fixed = gl.programs[(image ? 4 : 0) + (texturing ? 2 : 0) + (gl.alpha_test ? 1 : 0)];
    glUseProgram(fixed.program);
    if (texturing) glUniform1i(fixed.u_tex, 0);
    if (image) {
        glUniform1i(fixed.u_image_tex, image_unit);
        glUniform3f(fixed.u_image_bias, gl.bias[0], gl.bias[1], gl.bias[2]);
    }
    if (gl.alpha_test) {
        glUniform1i(fixed.u_alpha_func, static_cast<GLint>(gl.alpha_func - GL_NEVER));
        glUniform1f(fixed.u_alpha_ref, gl.alpha_ref);
    }
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, texcoord)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, imagecoord)));
    glDrawArrays(primitive, 0, static_cast<GLsizei>(vertices.size()));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(gl.user_program);
}

// The caller's program: the vertices as given, on attribute 0.
void draw_user(GLenum primitive, const std::vector<std::array<double, 3>>& positions) {
    if (positions.empty()) return;
    make_ready();
    std::vector<float> data;
    data.reserve(positions.size() * 3);
    for (const auto& p : positions) {
        for (double c : p) data.push_back(static_cast<float>(c));
    }
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    for (GLuint a = 1; a < 4; ++a) glDisableVertexAttribArray(a);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(primitive, 0, static_cast<GLsizei>(positions.size()));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Quads as two triangles each (0 1 2, 0 2 3), the GL's split; a polygon as a fan.
template <typename T>
std::vector<T> quads_as_triangles(const std::vector<T>& in) {
    std::vector<T> out;
    out.reserve(in.size() / 4 * 6);
    for (std::size_t q = 0; q + 3 < in.size(); q += 4) {
        for (std::size_t k : {0, 1, 2, 0, 2, 3}) out.push_back(in[q + k]);
    }
    return out;
}

// A line of width w > 1 as the GL rasterises it without antialiasing: a parallelogram that
// reaches w/2 pixels to either side of the line, vertically for a line that runs more across
// than up, horizontally otherwise. Offsets are in window pixels, taken into clip space with
// each end's own w.
// The part of a line in front of the near plane (z >= -w in clip space), its far end's
// attributes interpolated where it is cut, as the GL clips it.
bool clip_to_near_plane(Vertex& a, Vertex& b) {
    const double da = a.position[2] + a.position[3], db = b.position[2] + b.position[3];
    if (da < 0.0 && db < 0.0) return false;
    if (da >= 0.0 && db >= 0.0) return true;
    const double t = da / (da - db);  // where the line meets the plane, from a
    Vertex cut{};
    auto mix = [t](const float* p, const float* q, float* to, int n) {
        for (int i = 0; i < n; ++i) to[i] = static_cast<float>(p[i] + (q[i] - p[i]) * t);
    };
    mix(a.position, b.position, cut.position, 4);
    mix(a.colour, b.colour, cut.colour, 4);
    mix(a.texcoord, b.texcoord, cut.texcoord, 2);
    mix(a.imagecoord, b.imagecoord, cut.imagecoord, 2);
    (da < 0.0 ? a : b) = cut;
    return true;
}

void add_wide_line(std::vector<Vertex>& out, Vertex a, Vertex b) {
    if (!clip_to_near_plane(a, b)) return;
    const double wa = a.position[3], wb = b.position[3];
    if (wa <= 0.0 || wb <= 0.0) return;
    const double vw = gl.viewport[2], vh = gl.viewport[3];
    const double dx = (b.position[0] / wb - a.position[0] / wa) * vw * 0.5;
    const double dy = (b.position[1] / wb - a.position[1] / wa) * vh * 0.5;
    const double half = gl.line_width * 0.5;
    // A 45-degree line (the logo's triangle) counts as running across, widened up and down, as the
    // desktop GL draws it in the window's own orientation (the triangle's tip pointed, its corners
    // without wings): a tie within rounding goes that way.
    const bool x_major = std::fabs(dx) + 1e-3 >= std::fabs(dy);
    const double ox = x_major ? 0.0 : half * 2.0 / vw;  // normalised-device offsets
    const double oy = x_major ? half * 2.0 / vh : 0.0;
    auto shifted = [&](const Vertex& v, double w, double sign) {
        Vertex s = v;
        s.position[0] = static_cast<float>(v.position[0] + sign * ox * w);
        s.position[1] = static_cast<float>(v.position[1] + sign * oy * w);
        return s;
    };
    const Vertex a0 = shifted(a, wa, -1.0), a1 = shifted(a, wa, 1.0);
    const Vertex b0 = shifted(b, wb, -1.0), b1 = shifted(b, wb, 1.0);
    for (const Vertex* v : {&a0, &b0, &b1, &a0, &b1, &a1}) out.push_back(*v);
}

}  // namespace

std::string load_gl_functions() { return {}; }

bool gl_framebuffer_functions_loaded() { return true; }

std::string web_shader_source(const std::string& source, GLenum stage) {
    constexpr const char* desktop = "#version 110";
    if (source.compare(0, std::strlen(desktop), desktop) != 0) return source;
    std::size_t line_end = source.find('\n');
    if (line_end == std::string::npos) line_end = source.size();
    std::string adapted = "#version 100\n";
    adapted += stage == GL_FRAGMENT_SHADER ? "precision highp float;\n" : "";
    // The compiler's line numbers in a fragment stage are one more than the file's.
    adapted += source.substr(line_end < source.size() ? line_end + 1 : line_end);
    return adapted;
}

void zuno_web_glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::string source;
    for (GLsizei i = 0; i < count; ++i) {
        if (strings[i] == nullptr) continue;
        if (lengths != nullptr && lengths[i] >= 0)
            source.append(strings[i], static_cast<std::size_t>(lengths[i]));
        else
            source.append(strings[i]);
    }
    GLint stage = 0;
    glGetShaderiv(shader, GL_SHADER_TYPE, &stage);
    const std::string adapted = web_shader_source(source, static_cast<GLenum>(stage));
    const GLchar* text = adapted.c_str();
    const auto length = static_cast<GLint>(adapted.size());
    glShaderSource(shader, 1, &text, &length);
}

void zuno_web_glBegin(GLenum mode) {
    if (!primitive_done(mode)) not_done_in_the_browser("glBegin", mode);
    gl.mode = mode;
    gl.inside = true;
    gl.positions.clear();
    gl.vertices.clear();
}

void zuno_web_glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
    if (!gl.inside) return;
    gl.positions.push_back({x, y, z});
    if (gl.user_program != 0) return;
    const auto clip = transform(multiply(gl.projection.back(), gl.modelview.back()), x, y, z);
    Vertex v{};
    for (int i = 0; i < 4; ++i) v.position[i] = static_cast<float>(clip[i]);
    for (int i = 0; i < 4; ++i) v.colour[i] = gl.colour[i];
    v.texcoord[0] = gl.texcoord[0];
    v.texcoord[1] = gl.texcoord[1];
    gl.vertices.push_back(v);
}

void zuno_web_glVertex3f(GLfloat x, GLfloat y, GLfloat z) { zuno_web_glVertex3d(x, y, z); }

void zuno_web_glEnd() {
    if (!gl.inside) return;
    gl.inside = false;
    if (gl.user_program != 0) {
        switch (gl.mode) {
        case GL_QUADS:
            draw_user(GL_TRIANGLES, quads_as_triangles(gl.positions));
            break;
        case GL_POLYGON:
            draw_user(GL_TRIANGLE_FAN, gl.positions);
            break;
        default:
            draw_user(gl.mode, gl.positions);
            break;
        }
        return;
    }
    switch (gl.mode) {
    case GL_QUADS:
        draw_fixed(GL_TRIANGLES, quads_as_triangles(gl.vertices), false);
        break;
    case GL_POLYGON:
        draw_fixed(GL_TRIANGLE_FAN, gl.vertices, false);
        break;
    case GL_LINES:
    case GL_LINE_STRIP:
    case GL_LINE_LOOP: {
        if (gl.line_width <= 1.0f) {
            draw_fixed(gl.mode, gl.vertices, false);
            break;
        }
        make_ready();
        std::vector<Vertex> quads;
        const std::size_t n = gl.vertices.size();
        if (gl.mode == GL_LINES) {
            for (std::size_t i = 0; i + 1 < n; i += 2) add_wide_line(quads, gl.vertices[i], gl.vertices[i + 1]);
        } else {
            for (std::size_t i = 0; i + 1 < n; ++i) add_wide_line(quads, gl.vertices[i], gl.vertices[i + 1]);
            if (gl.mode == GL_LINE_LOOP && n > 2) add_wide_line(quads, gl.vertices[n - 1], gl.vertices[0]);
        }
        draw_fixed(GL_TRIANGLES, quads, false);
        break;
    }
    default:
        draw_fixed(gl.mode, gl.vertices, false);
        break;
    }
}

void zuno_web_glColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a) {
    // The GL clamps colours to [0, 1] before they reach the fixed-function stages.
    auto clamp = [](double c) { return static_cast<float>(c < 0.0 ? 0.0 : c > 1.0 ? 1.0 : c); };
    gl.colour = {clamp(r), clamp(g), clamp(b), clamp(a)};
}

void zuno_web_glColor3d(GLdouble r, GLdouble g, GLdouble b) { zuno_web_glColor4d(r, g, b, 1.0); }

void zuno_web_glColor3f(GLfloat r, GLfloat g, GLfloat b) { zuno_web_glColor4d(r, g, b, 1.0); }

void zuno_web_glTexCoord2d(GLdouble s, GLdouble t) { gl.texcoord = {static_cast<float>(s), static_cast<float>(t)}; }

void zuno_web_glMatrixMode(GLenum mode) {
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) not_done_in_the_browser("glMatrixMode", mode);
    gl.matrix_mode = mode;
}

void zuno_web_glLoadIdentity() { current_matrix() = identity; }

void zuno_web_glPushMatrix() {
    auto& stack = gl.matrix_mode == GL_PROJECTION ? gl.projection : gl.modelview;
    if (stack.size() < stack_depth) stack.push_back(stack.back());
}

void zuno_web_glPopMatrix() {
    auto& stack = gl.matrix_mode == GL_PROJECTION ? gl.projection : gl.modelview;
    if (stack.size() > 1) stack.pop_back();
}

void zuno_web_glTranslated(GLdouble x, GLdouble y, GLdouble z) {
    Matrix t = identity;
    t[12] = x;
    t[13] = y;
    t[14] = z;
    current_matrix() = multiply(current_matrix(), t);
}

void zuno_web_glScaled(GLdouble x, GLdouble y, GLdouble z) {
    Matrix s = identity;
    s[0] = x;
    s[5] = y;
    s[10] = z;
    current_matrix() = multiply(current_matrix(), s);
}

void zuno_web_glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) return;
    x /= length;
    y /= length;
    z /= length;
    const double radians = angle * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), k = 1.0 - c;
    const Matrix r = {x * x * k + c,     y * x * k + z * s, x * z * k - y * s, 0,
                      x * y * k - z * s, y * y * k + c,     y * z * k + x * s, 0,
                      x * z * k + y * s, y * z * k - x * s, z * z * k + c,     0,
                      0,                 0,                 0,                 1};
    current_matrix() = multiply(current_matrix(), r);
}

void zuno_web_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble z_near, GLdouble z_far) {
    const double f = 1.0 / std::tan(fovy * std::numbers::pi / 360.0);
    Matrix p{};
    p[0] = f / aspect;
    p[5] = f;
    p[10] = (z_far + z_near) / (z_near - z_far);
    p[11] = -1.0;
    p[14] = 2.0 * z_far * z_near / (z_near - z_far);
    current_matrix() = multiply(current_matrix(), p);
}

void zuno_web_glGetDoublev(GLenum name, GLdouble* values) {
    if (name == GL_MODELVIEW_MATRIX) {
        std::memcpy(values, gl.modelview.back().data(), sizeof(Matrix));
    } else if (name == GL_PROJECTION_MATRIX) {
        std::memcpy(values, gl.projection.back().data(), sizeof(Matrix));
    } else {
        not_done_in_the_browser("glGetDoublev", name);
    }
}

void zuno_web_glEnable(GLenum cap) {
    if (cap == GL_TEXTURE_2D) {
        if (gl.active_unit == GL_TEXTURE0) gl.texture_2d = true;
    } else if (cap == GL_ALPHA_TEST) {
        gl.alpha_test = true;
    } else if (webgl_has_switch(cap)) {
        glEnable(cap);
    } else {
        not_done_in_the_browser("glEnable", cap);
    }
}

void zuno_web_glDisable(GLenum cap) {
    if (cap == GL_TEXTURE_2D) {
        if (gl.active_unit == GL_TEXTURE0) gl.texture_2d = false;
    } else if (cap == GL_ALPHA_TEST) {
        gl.alpha_test = false;
    } else if (webgl_has_switch(cap)) {
        glDisable(cap);
    } else {
        not_done_in_the_browser("glDisable", cap);
    }
}

GLboolean zuno_web_glIsEnabled(GLenum cap) {
    if (cap == GL_TEXTURE_2D) return gl.texture_2d ? GL_TRUE : GL_FALSE;
    if (cap == GL_ALPHA_TEST) return gl.alpha_test ? GL_TRUE : GL_FALSE;
    if (!webgl_has_switch(cap)) not_done_in_the_browser("glIsEnabled", cap);
    return glIsEnabled(cap);
}

void zuno_web_glAlphaFunc(GLenum func, GLclampf ref) {
    gl.alpha_func = func;
    gl.alpha_ref = ref < 0.0f ? 0.0f : ref > 1.0f ? 1.0f : ref;
}

void zuno_web_glLineWidth(GLfloat width) {
    if (width > 0.0f) gl.line_width = width;
}

void zuno_web_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    gl.viewport = {x, y, width, height};
    gl.viewport_known = true;
    glViewport(x, y, width, height);
}

void zuno_web_glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    gl.scissor = {x, y, width, height};
    gl.scissor_known = true;
    glScissor(x, y, width, height);
}

void zuno_web_glGetIntegerv(GLenum name, GLint* values) {
    // WebGL answers these only after the GPU process has done every command before the question,
    // which holds the page's thread for part of every frame: they are kept here as they are set.
    std::array<GLint, 4>* kept = name == GL_VIEWPORT ? &gl.viewport : name == GL_SCISSOR_BOX ? &gl.scissor : nullptr;
    bool* known = name == GL_VIEWPORT ? &gl.viewport_known : &gl.scissor_known;
    if (kept == nullptr) {
        glGetIntegerv(name, values);
        return;
    }
    if (!*known) {
        glGetIntegerv(name, kept->data());
        *known = true;
    }
    std::copy(kept->begin(), kept->end(), values);
}

void zuno_web_glRasterPos3d(GLdouble x, GLdouble y, GLdouble z) {
    make_ready();
    const auto clip = transform(multiply(gl.projection.back(), gl.modelview.back()), x, y, z);
    const double w = clip[3];
    // A position outside the view volume makes the raster position invalid: nothing is drawn
    // from it until the next glRasterPos.
    gl.raster_valid = w > 0.0 && std::fabs(clip[0]) <= w && std::fabs(clip[1]) <= w && std::fabs(clip[2]) <= w;
    if (!gl.raster_valid) return;
    gl.raster = {gl.viewport[0] + (clip[0] / w + 1.0) * gl.viewport[2] * 0.5,
                 gl.viewport[1] + (clip[1] / w + 1.0) * gl.viewport[3] * 0.5, clip[2] / w};
    gl.raster_texcoord = gl.texcoord;
}

void zuno_web_glPixelStorei(GLenum name, GLint value) {
    if (name == GL_UNPACK_ROW_LENGTH) gl.row_length = value;
    if (name == GL_UNPACK_SKIP_PIXELS) gl.skip_pixels = value;
    if (name == GL_UNPACK_SKIP_ROWS) gl.skip_rows = value;
    if (name == GL_UNPACK_ALIGNMENT) gl.alignment = value;
    glPixelStorei(name, value);
}

void zuno_web_glPixelZoom(GLfloat x, GLfloat y) { gl.zoom = {x, y}; }

void zuno_web_glPixelTransferf(GLenum name, GLfloat value) {
    if (name == GL_RED_BIAS) {
        gl.bias[0] = value;
    } else if (name == GL_GREEN_BIAS) {
        gl.bias[1] = value;
    } else if (name == GL_BLUE_BIAS) {
        gl.bias[2] = value;
    } else {
        not_done_in_the_browser("glPixelTransferf", name);
    }
}

void zuno_web_glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
    // The kinds the intro draws: RGBA images, and coverage (alpha alone) made white by the biases.
    if (format != GL_RGBA && format != GL_ALPHA) not_done_in_the_browser("glDrawPixels", format);
    if (type != GL_UNSIGNED_BYTE) not_done_in_the_browser("glDrawPixels", type);
    if (!gl.raster_valid || width <= 0 || height <= 0 || pixels == nullptr) return;
    make_ready();

    // The rectangle handed to WebGL as it is, in its own format: WebGL 2 picks the rows out of the
    // source with the same unpack state (the caller's, which WebGL has), and the program adds the
    // biases to red, green and blue as the GL's pixel transfer does.
    State::ImageTexture& image = gl.images[format == GL_RGBA ? 0 : 1];
    glActiveTexture(GL_TEXTURE0 + image_unit);
    glBindTexture(GL_TEXTURE_2D, image.name);
    if (width == image.width && height == image.height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        image.width = width;
        image.height = height;
    }
    glActiveTexture(gl.active_unit);

    // The rectangle in window pixels from the raster position, one image pixel per window pixel,
    // its rows running up or (with a zoom of -1) down from there.
    const double x0 = gl.raster[0], y0 = gl.raster[1];
    const double x1 = x0 + width * gl.zoom[0], y1 = y0 + height * gl.zoom[1];
    const double vx = gl.viewport[0], vy = gl.viewport[1], vw = gl.viewport[2], vh = gl.viewport[3];
    auto corner = [&](double x, double y, float s, float t) {
        Vertex v{};
        v.position[0] = static_cast<float>((x - vx) * 2.0 / vw - 1.0);
        v.position[1] = static_cast<float>((y - vy) * 2.0 / vh - 1.0);
        v.position[2] = static_cast<float>(gl.raster[2]);
        v.position[3] = 1.0f;
        v.texcoord[0] = gl.raster_texcoord[0];
        v.texcoord[1] = gl.raster_texcoord[1];
        v.imagecoord[0] = s;
        v.imagecoord[1] = t;
        return v;
    };
    const Vertex a = corner(x0, y0, 0, 0), b = corner(x1, y0, 1, 0), c = corner(x1, y1, 1, 1),
                 d = corner(x0, y1, 0, 1);
    draw_fixed(GL_TRIANGLES, {a, b, c, a, c, d}, true);
}

void zuno_web_glActiveTexture(GLenum unit) {
    gl.active_unit = unit;
    glActiveTexture(unit);
}

void zuno_web_glBindTexture(GLenum target, GLuint texture) {
    if (target == GL_TEXTURE_2D && gl.active_unit == GL_TEXTURE0) gl.unit0_texture = texture;
    glBindTexture(target, texture);
}

void zuno_web_glUseProgram(GLuint program) {
    gl.user_program = program;
    glUseProgram(program);
}

const GLubyte* zuno_web_gluErrorString(GLenum error) {
    const char* text = nullptr;
    switch (error) {
    case GL_NO_ERROR: text = "no error"; break;
    case GL_INVALID_ENUM: text = "invalid enumerant"; break;
    case GL_INVALID_VALUE: text = "invalid value"; break;
    case GL_INVALID_OPERATION: text = "invalid operation"; break;
    case GL_OUT_OF_MEMORY: text = "out of memory"; break;
    case GL_INVALID_FRAMEBUFFER_OPERATION: text = "invalid framebuffer operation"; break;
    default: break;
    }
    return reinterpret_cast<const GLubyte*>(text);
}
