#pragma once
// Where a frame is drawn and how it reaches the window. In a window whose drawable is exactly
// 1920x1080 the scenes draw into the window, the GL copies the frame into the tape pass's input
// texture with no round trip through memory, and the pass draws over it. In a window of any other
// size the scenes draw at 1920x1080 into an offscreen target whose colour is that texture, and the
// pass into a second target that is then shown scaled with its aspect kept; those targets get
// their memory when such a window first shows. Where the GL has no framebuffer objects, the scenes
// draw into the window (which is then exactly 1920x1080) and the pass reads the frame back, as
// run_tape_pass does.
//
// The offscreen picture is the read-back picture to the last pixel. A window's drawable is kept
// top row first (Mesa, among others), a framebuffer object bottom row first, and rasterisers
// break their ties (where a 45-degree wide line ends, which pixel a polygon edge takes) in memory
// order: so the scenes draw into the target upside down, as the window holds them (projection
// turned over, pixel blocks drawn downwards), a blit and a copy turn the picture back before the
// pass samples it, and the target's depth buffer has as many bits as the window's.
//
// The framebuffer-object entry points come from the GL loader (core/gl.hpp) and are optional there.
#include <string>

#include "post/tape_pass.hpp"

// The rectangle of a window, in pixels from its bottom-left corner, that shows the picture.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest 16:9 rectangle centred in a window of this size; the rest are black bars.
ScreenRect picture_rect(int window_width, int window_height);

// How the picture is scaled into its rectangle: GL_NEAREST at a whole-number enlargement (2x on a
// 3840x2160 screen: every picture pixel a sharp 2x2 block), GL_LINEAR at any other scale.
GLenum picture_filter(const ScreenRect& rect);

// True when the current GL context can draw into framebuffer objects and blit between them.
bool has_framebuffer_objects();

// Makes the scene target (immediate_tex, and depth as deep as the window's, which must be bound)
// and the scaled-output target, and checks them complete; the depth and the output colour hold a
// single pixel until a frame first needs them (in the browser, where every frame uses them, they
// are made at 1920x1080 here). Returns an empty string, or one line naming the part that failed.
std::string create_frame_targets(TapePass& pass);

// True when the scenes of a frame shown in a window of drawable size `window` draw into the
// window itself: on the read-back path, and in a window of exactly 1920x1080.
bool scenes_in_window(const TapePass& pass, PixelSize window);

// Start of a frame's drawing: the scene target (or the window) at 1920x1080; on the scene target
// the projection turns the picture over and pixel blocks are drawn downwards.
void begin_scene_frame(const TapePass& pass, PixelSize window);

// End of a frame's drawing: the picture read back, or copied (and turned back), into immediate_tex, the tape
// pass and, in a window of another size (`window`, its drawable size), the scaled picture. Leaves
// the window's framebuffer bound, ready to swap, with the projection the identity and pixel
// blocks drawn upwards again.
void finish_tape_frame(const Assets& assets, const BeatState& beat, PixelSize window);
