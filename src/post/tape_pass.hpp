#pragma once
#include <string>

#include "core/gl.hpp"
#include "core/types.hpp"

constexpr int capture_width = 1920;
constexpr int capture_height = 1080;

struct TapePass {
    GLuint immediate_tex = 0;  // receives each captured frame
    GLuint program_ref = 0;
    GLint uTime = -1;          // "beat"
    GLint uTex = -1;           // "tex"
    GLint uResolution = -1;    // "resolution"
    GLint uDistortion = -1;    // "distortion"
};

// Compiles "data/default.vert" and "data/vhs.frag", links them and looks up the uniforms.
// Returns an empty string, or one line naming the file and the GL's reason.
std::string build_tape_program(TapePass& pass);

// Captures the back buffer and draws it again through the tape-effect program.
void run_tape_pass(const TapePass& pass, const BeatState& beat);
