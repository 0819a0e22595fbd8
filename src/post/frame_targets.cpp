#include "post/frame_targets.hpp"

#include <SDL.h>

#include "core/gl_version.hpp"

ScreenRect picture_rect(int window_width, int window_height) {
    if (window_width <= 0 || window_height <= 0) return {};
    // Integer cross-multiplication keeps the choice exact: the full width fits when the height it
    // needs is no more than the window's.
    ScreenRect rect;
    if (static_cast<long long>(window_width) * capture_height <= static_cast<long long>(window_height) * capture_width) {
        rect.width = window_width;
        rect.height = static_cast<int>((static_cast<long long>(window_width) * capture_height + capture_width / 2) /
                                       capture_width);
    } else {
        rect.height = window_height;
        rect.width = static_cast<int>((static_cast<long long>(window_height) * capture_width + capture_height / 2) /
                                      capture_height);
    }
    rect.x = (window_width - rect.width) / 2;
    rect.y = (window_height - rect.height) / 2;
    return rect;
}

GLenum picture_filter(const ScreenRect& rect) {
    const bool whole = rect.width > 0 && rect.width % capture_width == 0 && rect.height % capture_height == 0 &&
                       rect.width / capture_width == rect.height / capture_height;
    return whole ? GL_NEAREST : GL_LINEAR;
}

bool has_framebuffer_objects() {
    // A driver may name the feature and still not hand out every entry point it needs.
    if (!gl_framebuffer_functions_loaded()) return false;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr && gl_version_has_framebuffer_objects(parse_gl_version(version))) return true;
    // Before 3.0 the same entry points come with the ARB extension (blits included).
    return SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") == SDL_TRUE;
}

namespace {

// The depth format with the window's precision: the ball's outline depends on it.
GLenum depth_format_like_the_window() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    if (bits >= 32) return GL_DEPTH_COMPONENT32;
    if (bits >= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT16;
}

GLenum framebuffer_with(GLuint& fbo, GLenum attachment, GLuint renderbuffer) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

// Mesa keeps a window's drawable upside down, and llvmpipe breaks the ties of 45-degree line ends
// and the like by that orientation: the scenes draw into the target the same way up, so that the
// picture is the window's to the pixel. The browser's canvas and targets share one orientation:
// there the scenes draw the right way up, and the blit below copies without turning.
//
// A window whose drawable is the picture's own size takes the scenes itself, and the pass reads
// them back into immediate_tex as the read-back path does: the scene target's depth and
// the scaled picture's colour (8 MB each at 1920x1080) are then never touched, and they get their
// memory only when a window of another size first shows. The browser draws every frame through
// the scene target, the path its pictures were measured on.
// (scenes_upside_down and window_can_take_scenes come with the platform's GL: core/gl.hpp.)

// The rows of the 1920x1080 picture turned over (or back): the projection mirrors y, and pixel
// blocks run downwards from their raster position.
void turn_projection(bool over) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (over) glScaled(1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPixelZoom(1.0f, over ? -1.0f : 1.0f);
}

void size_renderbuffer(GLuint renderbuffer, GLenum format, int width, int height) {
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

// The scene target's depth and the scaled picture's colour at the picture's size, the first time
// a frame needs them; until then they hold one pixel each, in the formats start-up checked.
void size_scaling_targets(const TapePass& pass) {
    GLint width = 0, depth_format = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, pass.output_colour);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    if (width != capture_width) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, capture_width, capture_height);
        glBindRenderbuffer(GL_RENDERBUFFER, pass.scene_depth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &depth_format);
        glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(depth_format), capture_width, capture_height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

}  // namespace

std::string create_frame_targets(TapePass& pass) {
    const GLenum depth_format = depth_format_like_the_window();

    // immediate_tex keeps its parameters (linear filters, the default wrap), so the pass samples
    // it exactly as it samples a read-back copy. It is left bound, as it was.
    glBindTexture(GL_TEXTURE_2D, pass.immediate_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, capture_width, capture_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Framebuffer objects may have attachments of different sizes: with one pixel each, the
    // targets for scaling are checked here as complete in their formats, and sized when first
    // used (size_scaling_targets).
    const int held = window_can_take_scenes ? 1 : capture_width;
    const int held_height = window_can_take_scenes ? 1 : capture_height;
    glGenRenderbuffers(1, &pass.scene_depth);
    size_renderbuffer(pass.scene_depth, depth_format, held, held_height);
    glGenFramebuffers(1, &pass.scene_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, pass.scene_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pass.immediate_tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, pass.scene_depth);
    const GLenum scene_status = glCheckFramebufferStatus(GL_FRAMEBUFFER);

    glGenRenderbuffers(1, &pass.output_colour);
    size_renderbuffer(pass.output_colour, GL_RGBA8, held, held_height);
    const GLenum output_status = framebuffer_with(pass.output_fbo, GL_COLOR_ATTACHMENT0, pass.output_colour);

    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    char line[96];
    if (scene_status != GL_FRAMEBUFFER_COMPLETE || output_status != GL_FRAMEBUFFER_COMPLETE) {
        std::snprintf(line, sizeof line, "OpenGL: offscreen picture incomplete (status 0x%04x, 0x%04x)",
                      scene_status, output_status);
        return line;
    }
    pass.offscreen = true;
    return {};
}

bool scenes_in_window(const TapePass& pass, PixelSize window) {
    return !pass.offscreen ||
           (window_can_take_scenes && window.width == capture_width && window.height == capture_height);
}

void begin_scene_frame(const TapePass& pass, PixelSize window) {
    if (!scenes_in_window(pass, window)) {
        if (window_can_take_scenes) size_scaling_targets(pass);
        glBindFramebuffer(GL_FRAMEBUFFER, pass.scene_fbo);
        turn_projection(scenes_upside_down);
    }
    glViewport(0, 0, capture_width, capture_height);
}

void finish_tape_frame(const Assets& assets, const BeatState& beat, PixelSize window) {
    const TapePass& pass = assets.pass;
    if (scenes_in_window(pass, window)) {
        // The scenes drew into a window of the picture's size: the frame is read back into
        // immediate_tex. On llvmpipe the GL's own copy from the window (which has no alpha) into
        // the texture is a converting draw on its rasteriser threads, in any texture format:
        // measured at 1080p, 7-8 ms of CPU a frame against the read-back's 1.7, and on 2 cores
        // slower in wall time too (5.5 against 1.7 ms).
        run_tape_pass(assets, beat);
        return;
    }
    const bool direct = window.width == capture_width && window.height == capture_height;
    const GLuint pass_target = direct ? 0 : pass.output_fbo;
    if (!scenes_upside_down) {
        // Drawn the right way up (the browser), the scene target's colour is immediate_tex
        // already: the pass reads it as it is, and draws where the picture goes.
        turn_projection(false);
        glBindFramebuffer(GL_FRAMEBUFFER, pass_target);
    } else {
        // The picture turned back the right way up, by way of the buffer the pass draws into next
        // (which its opaque quad then covers whole): a blit there, then a copy back into
        // immediate_tex, between targets of one format. Both copy pixel for pixel; no buffer is
        // needed beyond those the pass has anyway.
        turn_projection(false);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, pass.scene_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, pass_target);
        glBlitFramebuffer(0, 0, capture_width, capture_height, 0, capture_height, capture_width, 0,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, pass_target);
        glBindTexture(GL_TEXTURE_2D, pass.immediate_tex);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, capture_width, capture_height);
    }
    draw_tape_quad(assets, beat);
    if (direct) return;

    // A blit takes no part in blending, the alpha test or texturing, which the scenes leave on:
    // the pass's picture reaches the window unchanged apart from the scaling.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT);  // the bars: the clear colour stays the GL's default black
    const ScreenRect r = picture_rect(window.width, window.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, pass.output_fbo);
    glBlitFramebuffer(0, 0, capture_width, capture_height, r.x, r.y, r.x + r.width, r.y + r.height,
                      GL_COLOR_BUFFER_BIT, picture_filter(r));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}
