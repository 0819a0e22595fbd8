#pragma once
#include <string>

#include "core/assets.hpp"
#include "core/gl.hpp"
#include "core/types.hpp"

constexpr int capture_width = 1920;
constexpr int capture_height = 1080;

// Compiles "data/default.vert" and "data/vhs.frag", links them and looks up the uniforms.
// Returns an empty string, or one line naming the file and the GL's reason.
std::string build_tape_program(TapePass& pass);

// Captures the back buffer and draws it again through the tape-effect program, with the logo on
// unit 1 (the program may sample it; fixed-function texturing stays off there): the read-back path.
void run_tape_pass(const Assets& assets, const BeatState& beat);

// The read-back half: the back buffer's 1920x1080 pixels into immediate_tex.
void capture_back_buffer(const TapePass& pass);

// The drawing half: clears the bound framebuffer and draws immediate_tex through the program at
// the current viewport, then leaves unit 0 active with texture 0 and no program.
void draw_tape_quad(const Assets& assets, const BeatState& beat);
