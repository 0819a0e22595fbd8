#pragma once
#include <string>

#include "core/assets.hpp"
#include "core/gl.hpp"
#include "core/types.hpp"

// Compiles "data/default.vert" and "data/vhs.frag", links them and looks up the uniforms.
// Returns an empty string, or one line naming the file and the GL's reason.
std::string build_tape_program(TapePass& pass);

// Captures the back buffer and draws it again through the tape-effect program, with the logo on
// unit 1 (the program may sample it; fixed-function texturing stays off there): the read-back path.
void run_tape_pass(const Assets& assets, const BeatState& beat);

// The read-back half: the back buffer's 1920x1080 pixels into immediate_tex.
void capture_back_buffer(const TapePass& pass);

// The drawing half: draws immediate_tex through the program over the whole of the current
// viewport, opaque, then leaves unit 0 active with texture 0 and no program. Its steps:
// bind_tape_inputs, set_tape_uniforms, draw_screen_quad, release_tape_inputs.
void draw_tape_quad(const Assets& assets, const BeatState& beat);

// The frame on unit 0 and the logo on unit 1, for `program`.
void bind_tape_inputs(const Assets& assets, GLuint program);

// The program's uniforms for the frame: its beat, the frame on unit 0, the picture's size and the
// distortion that the timeline's row switches on.
void set_tape_uniforms(const TapePass& pass, const BeatState& beat);

// The quad that covers the viewport, in clip space, white.
void draw_screen_quad();

// Unit 0 active with texture 0, and no program: what the next frame's scenes start from.
void release_tape_inputs();
