#include "post/tape_pass.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/data_files.hpp"
#include "core/report.hpp"
#include "post/shader_limits.hpp"

namespace {

// A compile or link log as a failure's reason: one line, cut short.
std::string log_line(const std::string& log) {
    const std::string line = one_line(log);
    return line.empty() ? "no log" : line;
}

// Compiles one stage from a source file; empty string on success, else the failure line.
std::string compile_stage(GLuint shader, const char* path) {
    std::vector<unsigned char> source;
    std::string error;
    if (!read_data_file(path, shader_file_cap, source, error)) return std::string(path) + ": " + error;
    // A UTF-8 byte-order mark, as Windows editors save one, is no part of GLSL: the source starts after it.
    if (source.size() >= 3 && source[0] == 0xEF && source[1] == 0xBB && source[2] == 0xBF)
        source.erase(source.begin(), source.begin() + 3);
    // Judged before the compiler sees it: what a small hostile source can ask of it is unbounded.
    if (std::string problem = shader_source_problem(source); !problem.empty()) return std::string(path) + ": " + problem;
    const auto* text = reinterpret_cast<const GLchar*>(source.data());
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return {};
    GLint log_length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &log_length);
    std::string log(static_cast<std::size_t>(log_length > 0 ? log_length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return std::string(path) + ": compile failed: " + log_line(log);
}

}  // namespace

std::string build_tape_program(TapePass& pass) {
    pass.program_ref = glCreateProgram();
    const GLuint vert = glCreateShader(GL_VERTEX_SHADER);
    if (std::string error = compile_stage(vert, "data/default.vert"); !error.empty()) return error;
    const GLuint frag = glCreateShader(GL_FRAGMENT_SHADER);
    if (std::string error = compile_stage(frag, "data/vhs.frag"); !error.empty()) return error;
    glAttachShader(pass.program_ref, vert);
    glAttachShader(pass.program_ref, frag);
    // The quad's corners come in through glVertex, which is generic attribute 0.
    glBindAttribLocation(pass.program_ref, 0, "vp");
    glLinkProgram(pass.program_ref);
    GLint ok = GL_FALSE;
    glGetProgramiv(pass.program_ref, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint log_length = 0;
        glGetProgramiv(pass.program_ref, GL_INFO_LOG_LENGTH, &log_length);
        std::string log(static_cast<std::size_t>(log_length > 0 ? log_length : 1), '\0');
        glGetProgramInfoLog(pass.program_ref, static_cast<GLsizei>(log.size()), nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        return "data/default.vert + data/vhs.frag: link failed: " + log_line(log);
    }
    pass.uTime = glGetUniformLocation(pass.program_ref, "beat");
    pass.uTex = glGetUniformLocation(pass.program_ref, "tex");
    pass.uResolution = glGetUniformLocation(pass.program_ref, "resolution");
    pass.uDistortion = glGetUniformLocation(pass.program_ref, "distortion");
    return {};
}

void run_tape_pass(const Assets& assets, const BeatState& beat) {
    capture_back_buffer(assets.pass);
    draw_tape_quad(assets, beat);
}

void capture_back_buffer(const TapePass& pass) {
    {
        // The frame as the scenes left it, bottom row first as the GL returns it. The bytes are
        // overwritten whole, so they are not zeroed first.
        const std::unique_ptr<std::uint8_t[]> immediate_data(
            new std::uint8_t[static_cast<std::size_t>(capture_width) * capture_height * 4]);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, capture_width, capture_height, GL_RGBA, GL_UNSIGNED_BYTE, immediate_data.get());
        glBindTexture(GL_TEXTURE_2D, pass.immediate_tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, capture_width, capture_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     immediate_data.get());
    }  // the captured bytes are released here, every frame
}

void draw_tape_quad(const Assets& assets, const BeatState& beat) {
    const TapePass& pass = assets.pass;
    // The quad covers the whole picture and the shader writes alpha 1, so it is drawn opaque,
    // with nothing cleared under it: blending and the alpha test, which the scenes may have left
    // on, would change none of its pixels, and the next frame's scenes clear colour and depth
    // before they draw. The switches are left as the scenes had them.
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean alpha_test = glIsEnabled(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);

    bind_tape_inputs(assets, pass.program_ref);
    set_tape_uniforms(pass, beat);
    draw_screen_quad();
    release_tape_inputs();

    if (blend == GL_TRUE) glEnable(GL_BLEND);
    if (alpha_test == GL_TRUE) glEnable(GL_ALPHA_TEST);
}

void bind_tape_inputs(const Assets& assets, GLuint program) {
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, assets.pass.immediate_tex);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, assets.logo_tex.texture);
}

void set_tape_uniforms(const TapePass& pass, const BeatState& beat) {
    glUniform1f(pass.uTime, static_cast<GLfloat>(beat.current_beat));
    glUniform1i(pass.uTex, 0);
    glUniform2f(pass.uResolution, static_cast<GLfloat>(capture_width), static_cast<GLfloat>(capture_height));
    glUniform1f(pass.uDistortion, static_cast<GLfloat>(beat.distortion));
}

void draw_screen_quad() {
    glBegin(GL_QUADS);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}

void release_tape_inputs() {
    // The next frame's scenes start on unit 0 with texture 0 and the fixed-function pipeline.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}
