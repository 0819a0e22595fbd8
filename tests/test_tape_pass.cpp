// The tape-effect pass: what it captures, the uniforms it sets, the state it leaves, the program's
// interface as the GL reports it, the picture it makes, and how a broken shader is reported.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/gl.hpp"
#include "post/tape_pass.hpp"
#include "support/harness.hpp"

namespace {

// Fills the back buffer with black and puts solid blocks where a flipped or shrunken capture
// would miss them: a red block at the top-right corner, a green one at the bottom-left.
void draw_marker_frame() {
    glViewport(0, 0, 1920, 1080);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1920 - 64, 1080 - 64, 64, 64);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 64, 64);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
}

// Clears to black and puts a solid block of `colour` (bytes) at [x0, x1) x [y0, y1).
void draw_block(int x0, int y0, int x1, int y1, const float colour[3]) {
    glViewport(0, 0, 1920, 1080);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClearColor(colour[0], colour[1], colour[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
}

float uniform_float(GLuint program, GLint location) {
    GLfloat value = -1.0f;
    glGetUniformfv(program, location, &value);
    return value;
}

// Mean of the three channels over a rectangle, 0..255.
double mean_level(const RgbaImage& image, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba p = pixel_at(image, x, y);
            sum += p.r + p.g + p.b;
        }
    return sum / (3.0 * (x1 - x0) * (y1 - y0));
}

}  // namespace

// distortion follows the raw beat (below 20 is 1); beat and resolution as the pass sets them,
// resolution staying 1920 x 1080 whatever viewport the frame ended with.
TEST(TapePass, UniformsFollowTheBeat) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    struct Case {
        double beat;
        float distortion;
    };
    const Case cases[] = {{0.0, 1.0f}, {19.99, 1.0f}, {20.0, 0.0f}, {20.01, 0.0f}, {300.4, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        glViewport(0, 0, 640, 360);
        run_tape_pass(h.assets, beat_at(c.beat));
        EXPECT_EQ(uniform_float(h.assets.pass.program_ref, h.assets.pass.uDistortion), c.distortion);
        EXPECT_EQ(uniform_float(h.assets.pass.program_ref, h.assets.pass.uTime), static_cast<float>(c.beat));
        GLfloat resolution[2] = {0, 0};
        glGetUniformfv(h.assets.pass.program_ref, h.assets.pass.uResolution, resolution);
        EXPECT_EQ(resolution[0], 1920.0f);
        EXPECT_EQ(resolution[1], 1080.0f);
        GLint unit = -1;
        glGetUniformiv(h.assets.pass.program_ref, h.assets.pass.uTex, &unit);
        EXPECT_EQ(unit, 0);
    }
}

// The capture is the whole 1920 x 1080 back buffer, bottom row first, even when the viewport is
// smaller; the pass then leaves unit 0 active with texture 0, no program, and the logo on unit 1.
TEST(TapePass, CapturesTheFullFrameAndLeavesTheFixedPipeline) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    draw_marker_frame();
    glViewport(0, 0, 960, 540);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, h.assets.logo_tex.texture);
    run_tape_pass(h.assets, beat_at(30.0));

    GLint value = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), h.assets.logo_tex.texture);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "fixed-function texturing stays off on unit 1";
    glActiveTexture(GL_TEXTURE0);

    glBindTexture(GL_TEXTURE_2D, h.assets.pass.immediate_tex);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    RgbaImage captured;
    captured.width = 1920;
    captured.height = 1080;
    captured.pixels.resize(1920u * 1080u * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, captured.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const Rgba top_right = pixel_at(captured, 1900, 1060);
    const Rgba bottom_left = pixel_at(captured, 20, 20);
    const Rgba middle = pixel_at(captured, 960, 540);
    EXPECT_EQ(top_right.r, 255);
    EXPECT_EQ(top_right.g, 0);
    EXPECT_EQ(bottom_left.g, 255);
    EXPECT_EQ(bottom_left.r, 0);
    EXPECT_EQ(middle.r + middle.g + middle.b, 0);
}

// Asked of the linked program, not read from its source: the four uniforms with their GLSL types
// (any further sampler must read the logo's unit), and the corner input bound to attribute 0.
TEST(TapePass, ProgramInterfaceHasTheFourUniforms) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    GLint count = 0;
    glGetProgramiv(h.assets.pass.program_ref, GL_ACTIVE_UNIFORMS, &count);
    std::map<std::string, GLenum> types;
    for (GLint i = 0; i < count; ++i) {
        char name[128];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(h.assets.pass.program_ref, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        types[name] = type;
    }
    const std::map<std::string, GLenum> expected = {
        {"beat", GL_FLOAT}, {"tex", GL_SAMPLER_2D}, {"resolution", GL_FLOAT_VEC2}, {"distortion", GL_FLOAT}};
    for (const auto& [name, type] : expected) {
        ASSERT_EQ(types.count(name), 1u) << name;
        EXPECT_EQ(types[name], type) << name;
    }
    for (const auto& [name, type] : types) {
        if (expected.count(name) != 0) continue;
        EXPECT_EQ(type, static_cast<GLenum>(GL_SAMPLER_2D)) << "unexpected uniform " << name;
        GLint unit = -1;
        glGetUniformiv(h.assets.pass.program_ref, glGetUniformLocation(h.assets.pass.program_ref, name.c_str()), &unit);
        EXPECT_EQ(unit, 1) << name;
    }
    EXPECT_EQ(glGetAttribLocation(h.assets.pass.program_ref, "vp"), 0);
    EXPECT_EQ(h.assets.pass.uTime, glGetUniformLocation(h.assets.pass.program_ref, "beat"));
    EXPECT_EQ(h.assets.pass.uTex, glGetUniformLocation(h.assets.pass.program_ref, "tex"));
    EXPECT_EQ(h.assets.pass.uResolution, glGetUniformLocation(h.assets.pass.program_ref, "resolution"));
    EXPECT_EQ(h.assets.pass.uDistortion, glGetUniformLocation(h.assets.pass.program_ref, "distortion"));
}

// The picture through the shader: it covers the whole screen, keeps bright things bright and dark
// things dark, keeps colours apart, writes alpha 1 (blending and the alpha test change nothing),
// and shakes the picture far more while distortion is on.
TEST(TapePass, KeepsThePictureAndWritesOpaquePixels) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);

    // A white screen shows up to the corners (a quad that missed the viewport leaves them black).
    const float white[3] = {1, 1, 1};
    draw_block(0, 0, 1920, 1080, white);
    run_tape_pass(h.assets, beat_at(100.0));
    const RgbaImage all_white = read_back_buffer();
    for (auto [x, y] : {std::pair{40, 40}, std::pair{1880, 40}, std::pair{40, 1040}, std::pair{1880, 1040},
                        std::pair{960, 540}}) {
        EXPECT_GT(mean_level(all_white, x - 4, y - 4, x + 4, y + 4), 90.0) << x << ", " << y;
    }

    // A red block and a blue block stay red and blue where they were, black stays dark.
    struct Block {
        float colour[3];
        int channel;  // the one that must dominate
    };
    for (const Block& b : {Block{{1, 0, 0}, 0}, Block{{0, 0, 1}, 2}, Block{{0, 1, 0}, 1}}) {
        SCOPED_TRACE(b.channel);
        draw_block(760, 440, 1160, 640, b.colour);
        run_tape_pass(h.assets, beat_at(100.0));
        const RgbaImage out = read_back_buffer();
        const Rgba p = pixel_at(out, 980, 540);
        const int channels[3] = {p.r, p.g, p.b};
        for (int c = 0; c < 3; ++c) {
            if (c == b.channel) {
                EXPECT_GT(channels[c], 150) << "channel " << c;
            } else {
                EXPECT_LT(channels[c], channels[b.channel] / 2) << "channel " << c;
            }
        }
        EXPECT_LT(mean_level(out, 200, 200, 400, 400), 20.0);
    }

    // Identical output with the run's blending and alpha test on.
    const float grey[3] = {0.6f, 0.6f, 0.6f};
    draw_block(0, 0, 1920, 1080, grey);
    run_tape_pass(h.assets, beat_at(100.0));
    const RgbaImage plain = read_back_buffer(600, 300, 400, 200);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    draw_block(0, 0, 1920, 1080, grey);
    run_tape_pass(h.assets, beat_at(100.0));
    const RgbaImage blended = read_back_buffer(600, 300, 400, 200);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    EXPECT_TRUE(plain.pixels == blended.pixels);

    // Vertical stripes 8 px wide: how far the output strays from the input, steady and locking on.
    auto stray = [&](double beat) {
        glViewport(0, 0, 1920, 1080);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glClearColor(1, 1, 1, 1);
        for (int x = 0; x < 1920; x += 16) {
            glScissor(x, 0, 8, 1080);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        const RgbaImage input = read_back_buffer(480, 270, 960, 540);
        run_tape_pass(h.assets, beat_at(beat));
        const RgbaImage output = read_back_buffer(480, 270, 960, 540);
        double sum = 0;
        for (std::size_t i = 0; i < input.pixels.size(); i += 4)
            sum += std::abs(int(input.pixels[i + 1]) - int(output.pixels[i + 1]));
        return sum / (input.pixels.size() / 4);
    };
    for (double steady : {20.0, 150.25}) {
        for (double locking : {2.5, 19.99}) {
            EXPECT_GT(stray(locking), 1.5 * stray(steady)) << locking << " against " << steady;
        }
    }
}

// Sources saved with a UTF-8 byte-order mark (as Windows Notepad saves them) build as without it.
TEST(TapePass, SourcesWithAByteOrderMarkBuild) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    namespace fs = std::filesystem;
    const fs::path source_root = fs::current_path();
    const fs::path dir = fs::path(testing::TempDir()) / ("zuno-bom-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const char* name : {"default.vert", "vhs.frag"}) {
        std::ifstream in(source_root / "data" / name, std::ios::binary);
        std::ofstream(dir / "data" / name, std::ios::binary) << "\xEF\xBB\xBF" << in.rdbuf();
    }
    fs::current_path(dir);
    TapePass pass;
    const std::string error = build_tape_program(pass);
    fs::current_path(source_root);
    fs::remove_all(dir);
    EXPECT_EQ(error, "");
    EXPECT_NE(pass.program_ref, 0u);
}

// A broken shader or a missing file stops start-up with one line naming the file and the reason.
TEST(TapePass, BuildFailuresNameTheFileAndTheReason) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    namespace fs = std::filesystem;
    const fs::path source_root = fs::current_path();
    const std::string good_vert = "#version 110\nattribute vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n";
    const std::string good_frag = "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    struct Case {
        const char* name;
        const char* vert;  // nullptr: file missing
        const char* frag;
        std::string expected_start;  // the line starts with this
        const char* also;            // and contains this from the GL or the system
    };
    const std::string broken = "#version 110\nvoid main() { gl_FragColor = vec4(1.0) + undefined_thing; }\n";
    const std::string mismatched_vert =
        "#version 110\nattribute vec3 vp;\nvarying vec2 uv;\nvoid main() { uv = vp.xy; gl_Position = vec4(vp, 1.0); }\n";
    const std::string mismatched_frag = "#version 110\nvarying vec3 uv;\nvoid main() { gl_FragColor = vec4(uv, 1.0); }\n";
    const Case cases[] = {
        {"broken fragment", good_vert.c_str(), broken.c_str(), "data/vhs.frag: compile failed: ", "undefined_thing"},
        {"missing vertex", nullptr, good_frag.c_str(), "data/default.vert: ", "No such file"},
        {"stages disagree", mismatched_vert.c_str(), mismatched_frag.c_str(), "data/default.vert + data/vhs.frag: ",
         "link failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fs::path(testing::TempDir()) / ("zuno-shaders-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        if (c.vert != nullptr) std::ofstream(dir / "data" / "default.vert") << c.vert;
        std::ofstream(dir / "data" / "vhs.frag") << c.frag;
        fs::current_path(dir);
        TapePass pass;
        const std::string error = build_tape_program(pass);
        fs::current_path(source_root);
        fs::remove_all(dir);
        EXPECT_EQ(error.rfind(c.expected_start, 0), 0u) << error;
        EXPECT_NE(error.find(c.also), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_GT(error.size(), c.expected_start.size()) << "the GL's or the system's reason follows";
    }
}
